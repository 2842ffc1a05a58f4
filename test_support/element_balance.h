#ifndef CORVANE_TEST_SUPPORT_ELEMENT_BALANCE_H_
#define CORVANE_TEST_SUPPORT_ELEMENT_BALANCE_H_

#include <string>

#include "engine/public/host/ielement_listener.h"
#include "proto/elements.pb.h"
#include "public/document/document.h"

namespace corvane {
namespace testing {

// Counts what a document announces to its element listeners (the scene, and through it
// the page): `live` is added minus removed, starting from the live count the document
// had when attached. A document that announces every element it keeps alive has
// `live` equal to its LiveElementCount at all times.
class ElementBalance : public IElementListener {
 public:
  void Attach(Document* document) {
    live = document->LiveElementCount();
    document->AddElementListener(this);
  }
  void ElementAdded(const proto::ElementBundle&, const std::string&,
                    const proto::SourceDetails&) override {
    ++live;
  }
  void ElementsMutated(const proto::ElementMutation&, const proto::SourceDetails&) override {}
  void ElementsRemoved(const proto::ElementIdList& removed,
                       const proto::SourceDetails&) override {
    live -= removed.uuids_size();
  }

  int live = 0;
};

}  // namespace testing
}  // namespace corvane

#endif  // CORVANE_TEST_SUPPORT_ELEMENT_BALANCE_H_
