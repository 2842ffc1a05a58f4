// One frame of 10,000 packed strokes drawn by the direct renderer on the machine's GL
// (Mesa llvmpipe through EGL), beside a bare draw of the very same buffers with the
// fewest GL calls: one program, the view set once, then per stroke its matrix and
// colour, the two buffer binds, the attribute pointer and the draw. The ratio of the
// two is the renderer's own cost per frame (region query, level-of-detail lookup,
// program switch per element).

#include <memory>
#include <string>
#include <vector>

#include "benchmark/benchmark.h"
#include "engine/rendering/gl_managers/gl_resource_manager.h"
#include "engine/rendering/renderers/direct_renderer.h"
#include "engine/scene/data/common/processed_line.h"
#include "engine/scene/frame_state/frame_state.h"
#include "engine/scene/graph/scene_graph.h"
#include "glm/gtc/type_ptr.hpp"
#include "test_support/fake_platform.h"
#include "test_support/fake_spatial_index.h"
#include "test_support/gl_context.h"
#include "test_support/gl_resources_testing.h"
#include "test_support/recording_element_listener.h"
#include "test_support/recording_engine_listener.h"
#include "test_support/scene_builders.h"

namespace corvane {
namespace {

constexpr int kStrokes = 10000;
// Side in pixels of the square GL surface, viewport and camera. Ribbon() subtracts margins of 40
// and 20 from it, so a smaller value than 40 would put ribbons at negative x.
constexpr int kSize = 256;

// The x12y12 decoding of stored strokes, with one colour per stroke.
constexpr char kVertexShader[] =
    "uniform mat4 view;\n"
    "uniform mat4 object;\n"
    "uniform lowp vec4 sourcecolor;\n"
    "attribute highp float pkdata;\n"
    "varying lowp vec4 destcolor;\n"
    "void main() {\n"
    "  highp float x = floor(fract(pkdata) * 4096.0);\n"
    "  highp float y = fract(pkdata * 4096.0) * 4096.0;\n"
    "  gl_Position = view * object * vec4(x, y, 1.0, 1.0);\n"
    "  destcolor = sourcecolor;\n"
    "}\n";
constexpr char kFragmentShader[] =
    "varying lowp vec4 destcolor;\n"
    "void main() { gl_FragColor = destcolor; }\n";

// A 32-vertex ribbon at a pseudo-random place of the screen.
Mesh Ribbon(uint32_t* seed) {
  // Linear congruential step on the caller's seed; unsigned overflow wraps, which the sequence
  // relies on.
  auto next = [seed]() {
    *seed = *seed * 1664525u + 1013904223u;
    // The top 24 bits fit a float exactly, so the result lies in [0, 1) and cannot round up to 1.
    return static_cast<float>(*seed >> 8) / static_cast<float>(1 << 24);
  };
  Mesh mesh;
  // x0 stays below 216 and the ribbon is 30 long, so x ends below 246; y runs from y0 - 1 to y0 +
  // 8.5.
  const float x0 = next() * (kSize - 40), y0 = next() * (kSize - 20);
  for (int i = 0; i < 16; ++i) {
    // Alternating the two sides makes any three consecutive vertices a triangle of the ribbon.
    for (float side : {-1.0f, 1.0f}) {
      vertex v(x0 + i * 2.0f, y0 + side + i * 0.5f);
      v.color = glm::vec4(0.2f, 0.3f, 0.8f, 1.0f);
      mesh.verts.push_back(v);
    }
  }
  // With 32 vertices i runs from 0 to 29, giving 30 triangles and 90 indices. Adding 2 to i,
  // rather than subtracting it from size(), avoids wrap-around for an empty mesh.
  for (uint16_t i = 0; i + 2u < mesh.verts.size(); ++i) {
    mesh.idx.insert(mesh.idx.end(),
                    {i, static_cast<uint16_t>(i + 1), static_cast<uint16_t>(i + 2)});
  }
  return mesh;
}

// A scene graph of kStrokes packed strokes on real GL resources, drawn once so that
// every stroke has its GPU buffers.
struct Scene {
  // Members are built in this order and destroyed in reverse, so the context must stay first: the
  // GL resources below are created and released while it exists.
  testing::ScopedGlContext context{kSize, kSize};
  std::shared_ptr<testing::FakePlatform> platform = std::make_shared<testing::FakePlatform>();
  std::shared_ptr<GLResourceManager> gl = testing::MakeGlResources(platform);
  std::shared_ptr<FrameState> frame_state =
      std::make_shared<FrameState>(platform, std::make_shared<testing::RecordingEngineListener>());
  std::shared_ptr<testing::FakeSpatialIndexFactory> factory =
      std::make_shared<testing::FakeSpatialIndexFactory>();
  std::shared_ptr<SceneGraph> graph = std::make_shared<SceneGraph>(
      gl, std::make_shared<testing::RecordingElementListener>(), factory);
  std::shared_ptr<DirectRenderer> renderer =
      std::make_shared<DirectRenderer>(graph, frame_state, gl);
  Camera camera = testing::PixelCamera(kSize, kSize);
  orel::gfx::GraphicsManager* gm = gl->graphics_manager.Get();
  std::vector<ElementId> ids;

  Scene() {
    // The fixed seed gives both benchmarks the same ribbons, which keeps their times comparable.
    uint32_t seed = 12345;
    for (int s = 0; s < kStrokes; ++s) {
      const std::string uuid = "stroke-" + std::to_string(s);
      ElementId id;
      graph->GetNextPolyId(uuid, &id);
      Mesh mesh = Ribbon(&seed);
      auto line = std::make_unique<ProcessedLine>(id);
      line->AddLod(mesh, SolidColored, 1.0f);
      // The first and last vertices are opposite corners of the ribbon's box, (x0, y0 - 1) and (x0
      // + 30, y0 + 8.5), so no scan over the mesh is needed.
      rect bounds(mesh.verts[0].position, mesh.verts.back().position);
      // The inverse transform takes the box from world to object coordinates. It has to be read
      // before the line is moved into the graph.
      factory->SetShape(id, bounds.Transform(glm::inverse(line->transform)));
      graph->AddStroke(std::move(line), testing::MakeSerialized(uuid, id), ElementId());
      ids.push_back(id);
    }
    gm->BindFramebuffer(GL_FRAMEBUFFER, 0);
    gm->Viewport(0, 0, kSize, kSize);
    gm->Enable(GL_BLEND);
    gm->BlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    renderer->Draw(camera, 0.0);
    // Waits for the warm-up draw, so its GPU work does not run into the first timed frame.
    gm->Finish();
  }
};

void BM_DirectRendererFrame(benchmark::State& state) {
  Scene scene;
  for (auto _ : state) {
    scene.gm->Clear(GL_COLOR_BUFFER_BIT);
    scene.renderer->Draw(scene.camera, 0.0);
    // Without this wait the iteration could end with drawing still queued, and the time would miss
    // the rasterising.
    scene.gm->Finish();
  }
  state.SetItemsProcessed(state.iterations() * kStrokes);
}

GLuint Compile(orel::gfx::GraphicsManager* gm, GLenum type, const char* source) {
  const GLuint shader = gm->CreateShader(type);
  // Null lengths make GL read up to the terminating zero, so the source must be a null-terminated
  // string.
  gm->ShaderSource(shader, 1, &source, nullptr);
  gm->CompileShader(shader);
  return shader;
}

void BM_BareGlFrame(benchmark::State& state) {
  Scene scene;
  orel::gfx::GraphicsManager* gm = scene.gm;
  const GLuint program = gm->CreateProgram();
  gm->AttachShader(program, Compile(gm, GL_VERTEX_SHADER, kVertexShader));
  gm->AttachShader(program, Compile(gm, GL_FRAGMENT_SHADER, kFragmentShader));
  gm->LinkProgram(program);
  // Locations are only defined once the program is linked, so these lookups follow LinkProgram.
  const GLint view = gm->GetUniformLocation(program, "view");
  const GLint object = gm->GetUniformLocation(program, "object");
  const GLint color = gm->GetUniformLocation(program, "sourcecolor");
  const GLuint pkdata = static_cast<GLuint>(gm->GetAttribLocation(program, "pkdata"));

  // What one draw needs, copied out before timing so that the loop does no graph or buffer
  // lookups. The handles are borrowed: the scene's buffers must outlive the strokes.
  struct Stroke {
    glm::mat4 object;
    glm::vec4 color;
    GLuint indices, vertices;
    GLsizei count;
  };
  std::vector<Stroke> strokes;
  for (ElementId id : scene.ids) {
    OptimizedMesh* mesh = nullptr;
    scene.graph->GetMesh(id, scene.camera, &mesh);
    // The buffers exist already because the Scene constructor drew every stroke once.
    IndexedVBO* vbo = MeshVBOProvider::GetVBO(*mesh);
    // Indices are 16-bit, so the byte size is halved to get the count: 180 bytes make 90 indices.
    strokes.push_back(Stroke{mesh->object_matrix, mesh->color, vbo->IndexBuffer().handle(),
                             vbo->VertexBuffer().handle(),
                             static_cast<GLsizei>(vbo->IndexBuffer().size_in_bytes() / 2)});
  }

  for (auto _ : state) {
    gm->Clear(GL_COLOR_BUFFER_BIT);
    gm->UseProgram(program);
    // All strokes share one camera, so the view is set once per frame while the object matrix
    // changes per stroke.
    gm->UniformMatrix4fv(view, 1, GL_FALSE, glm::value_ptr(scene.camera.WorldToNdc()));
    gm->EnableVertexAttribArray(pkdata);
    for (const Stroke& s : strokes) {
      gm->UniformMatrix4fv(object, 1, GL_FALSE, glm::value_ptr(s.object));
      gm->Uniform4fv(color, 1, glm::value_ptr(s.color));
      gm->BindBuffer(GL_ELEMENT_ARRAY_BUFFER, s.indices);
      gm->BindBuffer(GL_ARRAY_BUFFER, s.vertices);
      // The pointer call captures the buffer bound to GL_ARRAY_BUFFER, so it must follow that bind
      // and be repeated for each stroke. A vertex is one 4-byte float: 3.25 / 4096 decodes in the
      // shader to x = 3 and y = 0.25 * 4096 = 1024.
      gm->VertexAttribPointer(pkdata, 1, GL_FLOAT, GL_FALSE, 4, nullptr);
      // With an element buffer bound, the null pointer means offset 0 in that buffer.
      gm->DrawElements(GL_TRIANGLES, s.count, GL_UNSIGNED_SHORT, nullptr);
    }
    // Undone inside the loop, so the next frame has to pay for its program and attribute setup
    // again.
    gm->DisableVertexAttribArray(pkdata);
    gm->UseProgram(0);
    gm->Finish();
  }
  // Same item count as the renderer's benchmark, so both report strokes per second: 100 iterations
  // count as 1,000,000 items.
  state.SetItemsProcessed(state.iterations() * kStrokes);
}

BENCHMARK(BM_DirectRendererFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareGlFrame)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corvane

BENCHMARK_MAIN();
