/*
 * Builds the table from which a service registry makes the engine. One event hub is created here
 * and provided under four keys; the other entries name a key, the class made for it and the
 * services passed to it, and nothing is made from them until a registry takes the list. Entries
 * may therefore name services defined further down, as long as the whole forms no cycle. The
 * renderer kind changes a single entry, the scene-graph renderer.
 */
#include "engine/public/default_definitions.h"

#include <memory>
#include <utility>

#include "engine/brushes/line_modifier_factory.h"
#include "engine/camera/camera.h"
#include "engine/camera_controller/camera_controller.h"
#include "engine/camera_controller/pan_handler.h"
#include "engine/geometry/spatial/spatial_index_factory.h"
#include "engine/input/input_dispatch.h"
#include "engine/input/input_modeler.h"
#include "engine/input/input_predictor.h"
#include "engine/input/physics_input_modeler.h"
#include "engine/processing/runner/task_runner.h"
#include "engine/public/host/iplatform.h"
#include "engine/public/host/public_events.h"
#include "engine/realtime/crop_controller.h"
#include "engine/realtime/crop_mode.h"
#include "engine/realtime/line_tool_data_sink.h"
#include "engine/realtime/magic_eraser.h"
#include "engine/realtime/tool_controller.h"
#include "engine/rendering/compositing/triple_buffered_renderer.h"
#include "engine/rendering/gl_managers/gl_resource_manager.h"
#include "engine/rendering/grid_manager.h"
#include "engine/rendering/particle_manager.h"
#include "engine/rendering/renderers/direct_renderer.h"
#include "engine/rendering/renderers/scene_graph_renderer.h"
#include "engine/rendering/root_renderer.h"
#include "engine/scene/element_animation/element_animation_controller.h"
#include "engine/scene/frame_state/frame_state.h"
#include "engine/scene/graph/scene_graph.h"
#include "engine/scene/page/page_border.h"
#include "engine/scene/page/page_bounds.h"
#include "engine/scene/page/page_properties_notifier.h"
#include "engine/scene/update_loop.h"
#include "engine/settings/flags.h"
#include "engine/util/animation/animation_controller.h"
#include "engine/util/time/wall_clock.h"

namespace corvane {

// The caller may still change the returned list before building a registry: a later Define or
// Provide for the same key replaces the entry made here.
std::unique_ptr<service::DefinitionList> MakeDefaultDefinitionList(int32_t renderer_kind) {
  auto list = std::make_unique<service::DefinitionList>();

  // One hub, seen under each of its four faces.
  auto events = std::make_shared<PublicEvents>();
  // The four entries share one object, so what one service reports through a narrow interface
  // reaches the same hub that the others hold.
  list->Provide<PublicEvents>(events);
  list->Provide<IElementListener>(events);
  list->Provide<IEngineListener>(events);
  list->Provide<IPagePropertiesListener>(events);

  list->Define<PagePropertiesNotifier, PagePropertiesNotifier, IPagePropertiesListener>();
  list->Define<GLResourceManager, GLResourceManager, IPlatform, FrameState>();
  list->Define<PageBounds, PageBounds, PagePropertiesNotifier>();
  list->Define<settings::Flags, settings::Flags, IEngineListener>();
  list->Define<input::InputDispatch, input::InputDispatch, settings::Flags>();
  list->Define<Camera, Camera>();
  list->Define<CameraController, DefaultCameraController, Camera, PageBounds, FrameState,
               input::InputDispatch, AnimationController>();
  // Made from provided objects alone, which is what lets the resource manager, the animation
  // controller and the task runner depend on it. Making it need one of these would close a cycle.
  list->Define<FrameState, FrameState, IPlatform, IEngineListener>();
  list->Define<AnimationController, AnimationController, FrameState>();
  // Through the spatial index factory the scene graph also rests on the task runner, so the task
  // runner cannot in turn be given the scene graph.
  list->Define<SceneGraph, SceneGraph, GLResourceManager, IElementListener,
               spatial::SpatialIndexFactoryInterface>();
  list->Define<LineToolDataSink, LineToolDataSink, SceneGraph, GLResourceManager, FrameState,
               ITaskRunner>();
  list->Define<PanHandler, DefaultPanHandler, input::InputDispatch, Camera, settings::Flags,
               CameraController>();
  list->Define<ToolController, ToolController, PanHandler, settings::Flags>();
  list->Define<MagicEraserStylusHandler, MagicEraserStylusHandler, settings::Flags,
               input::InputDispatch, SceneGraph>();
  // Takes nothing, so another predictor can be defined under this key without touching the
  // modeller's entry, which asks for the interface.
  list->Define<input::InputPredictor, input::RepeatPredictor>();
  list->Define<input::InputModeler, input::PhysicsInputModeler, input::InputPredictor>();
  list->Define<LineModifierFactory, LineModifierFactory, GLResourceManager, PageBounds>();
  // Asks for SceneGraphRenderer by its interface, so this entry is the same for both renderers.
  list->Define<RootRenderer, RootRenderer, GLResourceManager, Camera, IPlatform, PageBounds,
               ToolController, SceneGraphRenderer, GridManager, ParticleManager, PageBorder>();
  list->Define<WallClockInterface, WallClock>();
  list->Define<spatial::SpatialIndexFactoryInterface, spatial::SpatialIndexFactory,
               settings::Flags, ITaskRunner, GLResourceManager>();
  list->Define<ElementAnimationController, ElementAnimationController, AnimationController>();
  list->Define<UpdateLoop, DefaultUpdateLoop, AnimationController, ITaskRunner, SceneGraph,
               ToolController, SceneGraphRenderer, Camera, WallClockInterface,
               ParticleManager>();
  list->Define<GridManager, GridManager, GLResourceManager>();
  list->Define<ParticleManager, ParticleManager, GLResourceManager, FrameState>();
  list->Define<PageBorder, PageBorder, GLResourceManager, PageBounds>();
  list->Define<tools::CropController, tools::CropController, CameraController, Camera, PageBounds,
               GLResourceManager, IEngineListener, FrameState, AnimationController>();
  list->Define<CropMode, CropMode, tools::CropController, input::InputDispatch, RootRenderer,
               settings::Flags>();

  // One branch runs, so the key gets one definition. The triple-buffered renderer additionally
  // takes input dispatch and the wall clock.
  if (renderer_kind == kDirectRendererKind) {
    list->Define<SceneGraphRenderer, DirectRenderer, SceneGraph, FrameState, GLResourceManager>();
  } else {
    list->Define<SceneGraphRenderer, TripleBufferedRenderer, FrameState, GLResourceManager,
                 input::InputDispatch, SceneGraph, WallClockInterface>();
  }

  list->Define<ITaskRunner, TaskRunner, FrameState>();
  return list;
}

std::unique_ptr<service::DefinitionList> MakeDefaultServiceDefinitions() {
  // 0 differs from kDirectRendererKind, which is 1, so this gives the triple-buffered renderer.
  return MakeDefaultDefinitionList(0);
}

}  // namespace corvane
