/*
 * Extends the tool scene with fake GL resources and a registry that provides them and the scene's
 * objects to tools. The fake context is scripted before the resource manager is built, and the
 * registry comes last since it is built from the others.
 */
#include "test_support/tool_services.h"

#include "engine/public/host/iengine_listener.h"
#include "engine/rendering/gl_managers/GLES/esshader_loader.h"
#include "engine/service/definition_list.h"
#include "test_support/fake_platform.h"
#include "test_support/gl_resources_testing.h"

namespace corvane {
namespace testing {

ToolServices::ToolServices() {
  ResetShaderDialectForTesting();
  ScriptShaderStatus(&gl_context.visual(), true);
  gl_context.gl().SetString(GL_SHADING_LANGUAGE_VERSION, "OpenGL ES GLSL ES 3.20");
  gl_resources = std::make_shared<GLResourceManager>(std::make_shared<FakePlatform>(), nullptr);
  auto definitions = std::make_unique<service::DefinitionList>();
  definitions->Provide<SceneGraph>(graph);
  definitions->Provide<settings::Flags>(flags);
  definitions->Provide<input::InputDispatch>(dispatch);
  definitions->Provide<IEngineListener>(engine_listener);
  definitions->Provide<GLResourceManager>(gl_resources);
  registry = std::make_unique<service::Registry>(std::move(definitions));
}

ToolServices::~ToolServices() {
  // Reset by hand so that this object lets go of both before the dialect is reset; left to member
  // destruction, they would go after this body.
  registry.reset();
  gl_resources.reset();
  ResetShaderDialectForTesting();
}

}  // namespace testing
}  // namespace corvane
