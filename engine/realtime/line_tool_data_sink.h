#ifndef CORVANE_ENGINE_REALTIME_LINE_TOOL_DATA_SINK_H_
#define CORVANE_ENGINE_REALTIME_LINE_TOOL_DATA_SINK_H_

#include <memory>
#include <vector>

#include "engine/geometry/line/fat_line.h"
#include "engine/geometry/mesh/mesh.h"
#include "engine/geometry/mesh/vertex_types.h"
#include "engine/processing/element_converters/line_converter.h"
#include "engine/scene/data/common/input_points.h"

namespace corvane {

class FrameState;
class GLResourceManager;
class ITaskRunner;
class SceneGraph;

// Receives every finished line-tool stroke and turns it into a scene element off the
// main thread: the stroke gets a new uuid and an element id, a placeholder keeps its
// mesh drawn, and the conversion runs as a task. Holds no per-stroke state. Main thread
// only.
class LineToolDataSink {
 public:
  LineToolDataSink(std::shared_ptr<SceneGraph> scene_graph,
                   std::shared_ptr<GLResourceManager> gl_resources,
                   std::shared_ptr<FrameState> frame_state,
                   std::shared_ptr<ITaskRunner> task_runner);
  virtual ~LineToolDataSink();
  LineToolDataSink(const LineToolDataSink&) = delete;
  LineToolDataSink& operator=(const LineToolDataSink&) = delete;

  // One finished stroke: its segments in order, its samples, a copy of its mesh (screen
  // pixels of the pen-down camera, the screen-to-world matrix as object matrix), the
  // shader type and the conversion flags of its line modifier. The stroke lands in the
  // scene on top of everything in a later frame.
  virtual void Accept(const std::vector<FatLine>& lines, std::unique_ptr<InputPoints> points,
                      std::unique_ptr<Mesh> mesh, ShaderType shader_type,
                      LineConversionFlags flags);

 private:
  std::shared_ptr<SceneGraph> scene_graph_;
  std::shared_ptr<GLResourceManager> gl_resources_;
  std::shared_ptr<FrameState> frame_state_;
  std::shared_ptr<ITaskRunner> task_runner_;
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_REALTIME_LINE_TOOL_DATA_SINK_H_
