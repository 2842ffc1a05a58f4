#ifndef OREL_BASE_REFERENT_H_
#define OREL_BASE_REFERENT_H_

#include "orel/base/allocatable.h"
#include "orel/base/referentptr.h"
#include "orel/base/shareable.h"

namespace orel {
namespace base {

// Reference counted and allocator aware: deleting a referent returns its memory to
// the allocator it was made with. The counted part does not start the object.
class Referent : public Allocatable, public Shareable {
 protected:
  Referent() = default;
  ~Referent() override = default;
};

}  // namespace base
}  // namespace orel

#endif  // OREL_BASE_REFERENT_H_
