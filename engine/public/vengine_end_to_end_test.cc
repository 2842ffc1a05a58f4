// The engine from page commands to pixels: elements added by command, a stroke drawn
// through a page input stream, undo and redo, and an image export; the scene, the
// document, the host's events and the pixels must agree at each step.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/public/vengine.h"
#include "engine/scene/graph/scene_graph.h"
#include "test_support/engine_fixture.h"
#include "test_support/log_capture.h"

namespace corvane {
namespace {

using testing::EngineFixture;

constexpr int kW = 200;
constexpr int kH = 150;

proto::Rect PageRect() {
  proto::Rect r;
  r.set_min_x(0);
  r.set_min_y(0);
  r.set_max_x(kW);
  r.set_max_y(kH);
  return r;
}

proto::VInput Pen(uint32_t flags, double t, float x, float y) {
  proto::VInput s;
  s.set_type(proto::VInput::PEN);
  s.set_pointer_id(1);
  s.set_flags(flags);
  s.set_time_s(t);
  s.set_screen_x(x);
  s.set_screen_y(y);
  s.set_pressure(0.8f);
  return s;
}

// The RGBA pixel at (x, y) of an image stored top row first.
glm::u8vec4 PixelAt(const testing::RecordingHost::Image& image, int x, int y_from_top) {
  const size_t at = (static_cast<size_t>(y_from_top) * image.width + static_cast<size_t>(x)) * 4;
  return glm::u8vec4(image.pixels[at], image.pixels[at + 1], image.pixels[at + 2],
                     image.pixels[at + 3]);
}

TEST(VEngineEndToEndTest, CommandsStrokesUndoRedoAndExportAgree) {
  EngineFixture fixture(kW, kH, 72);
  ASSERT_TRUE(fixture.IsValid());
  VEngine& engine = fixture.engine();
  testing::RecordingHost& host = fixture.host();
  const std::shared_ptr<Document>& document = fixture.document();

  // The page and the view on it; a white background.
  {
    proto::Command c;
    *c.mutable_page_bounds() = PageRect();
    *c.mutable_camera_position() = PageRect();
    c.mutable_background_color()->set_rgba(0xFFFFFFFF);
    engine.HandleCommand(c);
  }
  // Two elements by command: a red square from a path, a green one from a bundle.
  {
    proto::Command c;
    c.mutable_add_path()->set_uuid("aaaa-0001");
    *c.mutable_add_path()->mutable_path() = testing::SquarePath(10, 10, 40, 0xFF0000FF);
    proto::ElementBundle green = testing::SquareBundle("aaaa-0002", 150, 100, 0x00FF00FF);
    *c.mutable_add_element()->mutable_bundle() = green;
    engine.HandleCommand(c);
  }
  ASSERT_TRUE(fixture.DrawUntilSceneHas(2));
  EXPECT_EQ(document->GetSnapshot(true).alive_elements_size(), 2);
  // Host edits are not echoed to the host.
  EXPECT_TRUE(host.Entries("ElementAdded").empty());

  // A blue stroke through the line tool, captured on a screen twice as large.
  {
    proto::Command c;
    proto::ToolParams* tool = c.mutable_tool_params();
    tool->set_tool(proto::ToolParams::LINE);
    tool->set_rgba(0x0000FFFF);
    tool->set_brush_type(proto::ToolParams::PLAIN_BRUSH_1);
    tool->mutable_line_size()->set_stroke_width(6);
    tool->mutable_line_size()->set_units(proto::LineSize::WORLD_UNITS);
    proto::VInputStream* s = c.mutable_input_stream();
    s->set_screen_width(kW * 2);
    s->set_screen_height(kH * 2);
    s->set_ppi(144);
    double t = 10;
    *s->add_inputs() = Pen(input::InContact | input::TDown | input::Primary, t, 120, 150);
    for (int i = 1; i <= 20; ++i) {
      t += 0.016;
      *s->add_inputs() = Pen(input::InContact | input::Primary, t, 120 + 10.0f * i, 150);
    }
    *s->add_inputs() = Pen(input::TUp | input::Primary, t + 0.016, 320, 150);
    engine.HandleCommand(c);
  }
  ASSERT_TRUE(fixture.DrawUntilSceneHas(3));
  ASSERT_EQ(host.Entries("ElementAdded").size(), 1u);
  const std::string stroke_uuid = host.added.back().uuid();
  EXPECT_TRUE(
      fixture.DrawUntil([&] { return document->GetSnapshot(true).alive_elements_size() == 3; }));
  ASSERT_FALSE(host.Entries("UndoRedoStateChanged(1, 0)").empty());

  // Export: red, green and blue where they were drawn, white elsewhere.
  auto export_image = [&] {
    proto::Command c;
    c.mutable_image_export()->set_max_dimension_pixels(kW);
    engine.HandleCommand(c);
    return host.images.back();
  };
  {
    const testing::RecordingHost::Image image = export_image();
    ASSERT_EQ(image.width, kW);
    ASSERT_EQ(image.height, kH);
    EXPECT_EQ(PixelAt(image, 30, kH - 30), glm::u8vec4(255, 0, 0, 255));
    EXPECT_EQ(PixelAt(image, 155, kH - 105), glm::u8vec4(0, 255, 0, 255));
    EXPECT_EQ(PixelAt(image, 110, 75), glm::u8vec4(0, 0, 255, 255));
    EXPECT_EQ(PixelAt(image, 100, 20), glm::u8vec4(255, 255, 255, 255));
  }

  // Undo takes the stroke out of the document and the scene.
  {
    proto::Command c;
    c.mutable_undo();
    engine.HandleCommand(c);
  }
  EXPECT_TRUE(fixture.DrawUntilSceneHas(2));
  EXPECT_EQ(document->GetSnapshot(true).alive_elements_size(), 2);
  EXPECT_FALSE(host.Entries("UndoRedoStateChanged(1, 1)").empty());
  EXPECT_EQ(PixelAt(export_image(), 110, 75), glm::u8vec4(255, 255, 255, 255));

  // Redo brings it back, with the same uuid.
  {
    proto::Command c;
    c.mutable_redo();
    engine.HandleCommand(c);
  }
  EXPECT_TRUE(fixture.DrawUntilSceneHas(3));
  const proto::Snapshot snapshot = document->GetSnapshot(true);
  ASSERT_EQ(snapshot.alive_elements_size(), 3);
  EXPECT_EQ(snapshot.alive_elements(2).uuid(), stroke_uuid);
  EXPECT_EQ(PixelAt(export_image(), 110, 75), glm::u8vec4(0, 0, 255, 255));
  EXPECT_FALSE(host.Entries("UndoRedoStateChanged(1, 0)").empty());
}

}  // namespace
}  // namespace corvane
