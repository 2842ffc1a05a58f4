#ifndef CORVANE_TEST_SUPPORT_TOOL_SERVICES_H_
#define CORVANE_TEST_SUPPORT_TOOL_SERVICES_H_

#include <memory>

#include "engine/rendering/gl_managers/gl_resource_manager.h"
#include "engine/service/registry.h"
#include "test_support/fake_gl.h"
#include "test_support/tool_scene.h"

namespace corvane {
namespace testing {

// A ToolScene with a service registry for the tools built from one: the scene graph,
// the flags, the input dispatch, the engine listener and GL resources over a fake GL
// context (shaders compile; nothing is drawn).
class ToolServices : public ToolScene {
 public:
  ToolServices();
  ~ToolServices();

  FakeGlContext gl_context;
  std::shared_ptr<GLResourceManager> gl_resources;
  std::unique_ptr<service::Registry> registry;
};

}  // namespace testing
}  // namespace corvane

#endif  // CORVANE_TEST_SUPPORT_TOOL_SERVICES_H_
