/*
 * Builds a definition list from two kinds of entry: Provide registers objects that already exist,
 * and Define names a type, its implementation and the services it depends on.
 */
#include "test_support/line_tool_definitions.h"

#include "engine/brushes/line_modifier_factory.h"
#include "engine/input/input_predictor.h"
#include "engine/input/physics_input_modeler.h"
#include "engine/rendering/particle_manager.h"
#include "test_support/fake_page_bounds.h"

namespace corvane {
namespace testing {

std::unique_ptr<service::DefinitionList> LineToolDefinitions(const LineToolServices& s) {
  auto defs = std::make_unique<service::DefinitionList>();
  defs->Provide<GLResourceManager>(s.gl);
  defs->Provide<SceneGraph>(s.graph);
  defs->Provide<FrameState>(s.frame_state);
  defs->Provide<settings::Flags>(s.flags);
  defs->Provide<input::InputDispatch>(
      s.dispatch ? s.dispatch : std::make_shared<input::InputDispatch>(s.flags));
  // To change the bounds later, a test passes its own object and keeps the pointer.
  defs->Provide<PageBounds>(s.page_bounds ? s.page_bounds
                                          : std::make_shared<FakePageBounds>());
  defs->Provide<LineToolDataSink>(s.sink);
  defs->Define<input::InputPredictor, input::RepeatPredictor>();
  // Depends on the InputPredictor entry above, so replacing that predictor also changes what the
  // modeler receives.
  defs->Define<input::InputModeler, input::PhysicsInputModeler, input::InputPredictor>();
  defs->Define<LineModifierFactory, LineModifierFactory, GLResourceManager, PageBounds>();
  defs->Define<ParticleManager, ParticleManager, GLResourceManager, FrameState>();
  return defs;
}

}  // namespace testing
}  // namespace corvane
