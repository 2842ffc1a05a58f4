#include "public/tolm/instance_engine.h"

#include "engine/util/dbg/errors.h"

namespace corvane {

// The engine facade, its service definitions, the documents and the host controller
// join the tree separately; until all of them are there an instance cannot be made.
std::unique_ptr<InstanceEngine> ComposeDefaultEngine(OrvInstance* /*instance*/,
                                                     const EngineConfig& /*config*/) {
  CV_RUNTIME_ERROR("The engine is not part of this build.");
}

}  // namespace corvane
