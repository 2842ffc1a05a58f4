// The example page scripts stay valid: every line parses, every message is one the
// module takes. With the module in the tree, each example also runs to its end on the
// headless host and leaves its files and events.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "platform/host/png_file.h"
#include "platform/host/script_line.h"
#include "platform/host/script_runner.h"
#include "platform/kx/module.h"
#include "proto/document.pb.h"
#include "proto/vengine.pb.h"
#include "public/zarn/zarn.h"
#include "test_support/engine_fixture.h"
#include "test_support/log_capture.h"
#include "test_support/source_path.h"

namespace kxhost {
namespace {

namespace fs = std::filesystem;

fs::path ExamplesDir() { return ::corvane::testing::SourcePath("examples"); }

// A scratch folder of this process: two test runs on one machine (two builds' suites
// side by side) never write into, or remove, each other's files.
fs::path ScratchDir(const std::string& name) {
  return fs::path(::testing::TempDir()) / (name + "_" + std::to_string(::getpid()));
}

std::vector<fs::path> Examples() {
  std::vector<fs::path> paths;
  if (!fs::is_directory(ExamplesDir())) return paths;
  for (const fs::directory_entry& entry : fs::directory_iterator(ExamplesDir())) {
    if (entry.path().extension() == ".jsonl") paths.push_back(entry.path());
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

TEST(ExamplesTest, EveryLineParsesAndNamesAMessageTheModuleTakes) {
  const std::set<std::string> messages = {
      "handleCommand", "addElementToEngine", "addElementToEngineBelow", "setElementTransforms",
      "updateBrush", "clear", "removeAll", "fullscreen", "removeElement", "addImageData", "poke",
      "getSnapshot", "loadFromSnapshot", "convertZarnElements", "snapshotHasPendingMutations",
      "extractMutationPacket", "clearPendingMutations"};
  const std::vector<fs::path> examples = Examples();
  ASSERT_GE(examples.size(), 4u) << ExamplesDir();
  for (const fs::path& path : examples) {
    std::ifstream in(path);
    std::string text;
    int number = 0;
    int commands = 0;
    while (std::getline(in, text)) {
      ++number;
      ScriptLine line;
      std::string error;
      ASSERT_TRUE(ParseScriptLine(text, &line, &error))
          << path.filename() << " line " << number << ": " << error;
      if (line.command == ScriptCommand::kNone) continue;
      ++commands;
      // A pen that lifts without a pressure presses at 1: a pressure brush would end
      // the stroke in a blob.
      const ValueTree raw = ValueTree::parse(text, nullptr, false);
      if (raw.value("cmd", "") == "pen" && raw.value("type", "") == "end") {
        EXPECT_TRUE(raw.contains("pressure")) << path.filename() << " line " << number;
      }
      if (line.command == ScriptCommand::kMessage && line.message.is_array() &&
          !line.message.empty()) {
        EXPECT_EQ(messages.count(line.message[0].get<std::string>()), 1u)
            << path.filename() << " line " << number;
      }
    }
    EXPECT_GT(commands, 5) << path.filename();
  }
}

TEST(ExamplesTest, EachExampleRunsToItsEndAndWritesItsFiles) {
  for (const fs::path& path : Examples()) {
    const fs::path out = ScratchDir("example_" + path.stem().string());
    fs::remove_all(out);
    ScriptRunnerOptions options;
    options.output_dir = out.string();
    std::FILE* events = std::tmpfile();
    options.events = events;
    ScriptRunResult result;
    {
      PageScriptRunner runner(&kx::CreateModule, options);
      std::ifstream in(path);
      result = runner.Run(in);
    }
    std::string event_text;
    if (events != nullptr) {
      std::rewind(events);
      char buffer[4096];
      size_t n;
      while ((n = std::fread(buffer, 1, sizeof(buffer), events)) > 0) event_text.append(buffer, n);
      std::fclose(events);
    }
    EXPECT_TRUE(result.ok()) << path.filename() << ": "
                             << (result.errors.empty() ? "" : result.errors[0]);
    EXPECT_FALSE(result.stopped) << path.filename();
    EXPECT_TRUE(result.pointers_down.empty()) << path.filename();
    EXPECT_TRUE(result.notes.size() == result.written.size())
        << path.filename() << ": a note besides the files written: "
        << (result.notes.empty() ? "" : result.notes.back());
    EXPECT_FALSE(result.written.empty()) << path.filename();
    for (const std::string& file : result.written) EXPECT_TRUE(fs::exists(file)) << file;
    EXPECT_EQ(event_text.find("\"event_type\":\"exit\""), std::string::npos) << path.filename();
    EXPECT_NE(event_text.find("\"event_type\":\"element_added\""), std::string::npos)
        << path.filename();
    fs::remove_all(out);
  }
}

std::string ReadBinary(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// getSnapshot, clear and loadFromSnapshot through the page protocol bring the scene and
// the undo history back; bytes that are not a snapshot leave the scene as it was.
TEST(ExamplesTest, SnapshotRoundTripThroughTheHostRestoresSceneAndUndo) {
  const fs::path out = ScratchDir("snapshot_round_trip");
  fs::remove_all(out);
  const std::string script = R"(
{"cmd":"attributes","values":[["width","200"],["height","150"]]}
{"cmd":"view","width":200,"height":150}
{"cmd":"message","name":"updateBrush","param":{"brush":1,"rgba":255,"stroke_width":0.6}}
{"cmd":"pen","type":"start","x":20,"y":40}
{"cmd":"pen","type":"move","x":100,"y":60}
{"cmd":"pen","type":"move","x":180,"y":40}
{"cmd":"pen","type":"end","x":180,"y":40}
{"cmd":"pen","type":"start","x":20,"y":110}
{"cmd":"pen","type":"move","x":180,"y":100}
{"cmd":"pen","type":"end","x":180,"y":100}
{"cmd":"frames","count":20}
{"cmd":"save_frame","path":"drawn.png"}
{"cmd":"message","name":"loadFromSnapshot","param":{"base64":"EgH/"}}
{"cmd":"frames","count":5}
{"cmd":"save_frame","path":"kept.png"}
{"cmd":"message","name":"getSnapshot"}
{"cmd":"message","name":"clear"}
{"cmd":"frames","count":5}
{"cmd":"save_frame","path":"cleared.png"}
{"cmd":"message","name":"loadFromSnapshot","param":{"from_event":"snapshot_gotten","key":"snapshot"}}
{"cmd":"frames","count":20}
{"cmd":"save_frame","path":"reloaded.png"}
)";
  ScriptRunnerOptions options;
  options.output_dir = out.string();
  std::FILE* events = std::tmpfile();
  ASSERT_NE(events, nullptr);
  options.events = events;
  ScriptRunResult result;
  {
    PageScriptRunner runner(&kx::CreateModule, options);
    std::istringstream in(script);
    result = runner.Run(in);
  }
  std::rewind(events);
  std::vector<std::string> lines;
  char line[1 << 16];
  while (std::fgets(line, sizeof(line), events) != nullptr) lines.push_back(line);
  std::fclose(events);
  ASSERT_TRUE(result.ok()) << (result.errors.empty() ? "" : result.errors[0]);

  const std::string drawn = ReadBinary(out / "drawn.png");
  ASSERT_FALSE(drawn.empty());
  EXPECT_EQ(ReadBinary(out / "kept.png"), drawn) << "unparsable bytes changed the scene";
  EXPECT_NE(ReadBinary(out / "cleared.png"), drawn);
  EXPECT_EQ(ReadBinary(out / "reloaded.png"), drawn);

  // The last undo state the page heard comes from the reloaded document: its history
  // holds the two strokes.
  std::string last_undo_state;
  bool snapshot_seen = false;
  for (const std::string& l : lines) {
    if (l.find("\"snapshot_gotten\"") != std::string::npos) snapshot_seen = true;
    if (snapshot_seen && l.find("\"undo_redo_state_changed\"") != std::string::npos) {
      last_undo_state = l;
    }
  }
  EXPECT_NE(last_undo_state.find("\"can_undo\":true"), std::string::npos) << last_undo_state;
  fs::remove_all(out);
}


// The engine draws frame after frame while a stroke is drawn. A script that ends with
// the pen still down names it and ends after a bounded number of frames, not at the
// step limit.
TEST(ExamplesTest, AStrokeLeftOpenAtTheEndDoesNotRunToTheStepLimit) {
  ScriptRunnerOptions options;
  options.output_dir = ::testing::TempDir();
  ScriptRunResult result;
  size_t swaps = 0;
  {
    PageScriptRunner runner(&kx::CreateModule, options);
    std::istringstream in(R"(
{"cmd":"attributes","values":[["width","200"],["height","150"]]}
{"cmd":"view","width":200,"height":150}
{"cmd":"pen","type":"start","x":20,"y":40,"pressure":0.5}
{"cmd":"pen","type":"move","x":100,"y":60,"pressure":0.5}
)");
    result = runner.Run(in);
    swaps = runner.host().completed_swaps();
  }
  EXPECT_TRUE(result.ok());
  EXPECT_THAT(result.pointers_down, ::testing::ElementsAre("pen 1"));
  ASSERT_EQ(result.notes.size(), 1u);
  EXPECT_EQ(result.notes[0].rfind("end of script with pointers still down (pen 1)", 0), 0u)
      << result.notes[0];
  EXPECT_LE(swaps, 80u);
}

// Runs `script` with the module, its files in `out` (and the frame after the script in
// `frame` when not empty); the event lines in `events` when not null.
ScriptRunResult RunWithModule(const std::string& script, const fs::path& out,
                              const std::string& frame = "",
                              std::vector<std::string>* events = nullptr) {
  ScriptRunnerOptions options;
  options.output_dir = out.string();
  options.final_frame_path = frame;
  std::FILE* file = std::tmpfile();
  options.events = file;
  ScriptRunResult result;
  {
    PageScriptRunner runner(&kx::CreateModule, options);
    std::istringstream in(script);
    result = runner.Run(in);
  }
  if (file != nullptr) {
    std::rewind(file);
    std::string line;
    for (int c; (c = std::fgetc(file)) != EOF;) {
      if (c != '\n') {
        line.push_back(static_cast<char>(c));
      } else if (events != nullptr) {
        events->push_back(line);
        line.clear();
      } else {
        line.clear();
      }
    }
    std::fclose(file);
  }
  return result;
}

// An export the module refuses is answered without pixels: the page hears of it, the
// program writes nothing for it, and the good export after it lands under its own path.
TEST(ExamplesTest, ARefusedExportLeavesItsPathUnwrittenAndTheNextExportItsOwn) {
  // handleCommand image_export { max_dimension_pixels: 0 }, then 100.
  const std::string zero_size =
      R"({"cmd":"message","name":"handleCommand","param":{"base64":"MgIIAA=="}})";
  const std::string size_100 =
      R"({"cmd":"message","name":"handleCommand","param":{"base64":"MgIIZA=="}})";
  // Two squares (add_path, uuids aaaa-0001 and aaaa-0002) moved to x -3e38 and 3e38
  // (element_mutation): no view can show the scene. Then moved back to x 0 and 20.
  const std::string far_apart = R"(
{"cmd":"message","name":"handleCommand","param":{"base64":"GmcKWggBCAIIBRABEAMQARkAAAAAAAAAABkAAAAAAAAAABkAAAAAAAAkQBkAAAAAAAAAABkAAAAAAAAkQBkAAAAAAAAkQBkAAAAAAAAAABkAAAAAAAAkQDj/gYD4DxIJYWFhYS0wMDAx"}}
{"cmd":"message","name":"handleCommand","param":{"base64":"GmcKWggBCAIIBRABEAMQARkAAAAAAAAAABkAAAAAAAAAABkAAAAAAAAkQBkAAAAAAAAAABkAAAAAAAAkQBkAAAAAAAAkQBkAAAAAAAAAABkAAAAAAAAkQDj/gYD4DxIJYWFhYS0wMDAy"}}
{"cmd":"idle"}
{"cmd":"message","name":"handleCommand","param":{"base64":"QiQKCWFhYWEtMDAwMQoJYWFhYS0wMDAyEgUN5rFh/xIFDeaxYX8="}}
{"cmd":"idle"}
)";
  const std::string close_again = R"(
{"cmd":"message","name":"handleCommand","param":{"base64":"QiQKCWFhYWEtMDAwMQoJYWFhYS0wMDAyEgUNAAAAABIFDQAAoEE="}}
{"cmd":"idle"}
)";
  const struct {
    const char* name;
    std::string before;  // leads up to the refused export
    std::string refused;
    std::string after;  // between the refused export and the good one
  } cases[] = {
      {"max dimension 0", "", zero_size, ""},
      {"unusable world window", far_apart, size_100, close_again},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path out = ScratchDir("refused_export");
    fs::remove_all(out);
    const std::string script = R"(
{"cmd":"attributes","values":[["width","200"],["height","150"]]}
{"cmd":"view","width":200,"height":150}
)" + c.before + R"(
{"cmd":"image_export_to","path":"first/first.png"}
)" + c.refused + R"(
{"cmd":"idle"}
)" + c.after + R"(
{"cmd":"image_export_to","path":"second.png"}
)" + size_100 + R"(
{"cmd":"idle"}
)";
    std::vector<std::string> events;
    const ScriptRunResult result = RunWithModule(script, out, "", &events);
    const std::string second = (out / "second.png").string();
    EXPECT_TRUE(result.ok()) << (result.errors.empty() ? "" : result.errors[0]);
    EXPECT_THAT(result.written, ::testing::ElementsAre(second));
    EXPECT_THAT(result.notes,
                ::testing::ElementsAre("image_export 1: refused (no pixels); nothing written to " +
                                           (out / "first" / "first.png").string(),
                                       "image_export 2 written to " + second));
    EXPECT_FALSE(fs::exists(out / "first"));

    std::vector<ValueTree> exports;
    for (const std::string& line : events) {
      const ValueTree event = ValueTree::parse(line, nullptr, false);
      if (event.is_object() && event.value("event_type", "") == "image_export") {
        exports.push_back(event);
      }
    }
    ASSERT_EQ(exports.size(), 2u);
    EXPECT_EQ(exports[0], ValueTree::parse(R"({"event_type":"image_export","width":0,"height":0,)"
                                           R"("bytes":{"base64":""}})"));
    int32_t width, height;
    std::vector<uint8_t> rgba;
    std::string error;
    ASSERT_TRUE(ReadPngFile(second, &width, &height, &rgba, &error)) << error;
    EXPECT_EQ(width, exports[1].value("width", 0));
    EXPECT_EQ(height, exports[1].value("height", 0));
    EXPECT_EQ(std::max(width, height), 100);
    fs::remove_all(out);
  }
}

// The module ignores a lift, move or cancel of a pointer whose start it never saw, and a
// mouse button it does not pass on: the program does not count them as down, and waits
// for the engine to go idle, so the finished stroke reaches the frame after the script.
TEST(ExamplesTest, LinesThatPutNoPointerDownDoNotKeepTheRunFromWaitingForIdle) {
  const std::string stroke = R"(
{"cmd":"attributes","values":[["width","200"],["height","150"]]}
{"cmd":"view","width":200,"height":150}
{"cmd":"message","name":"updateBrush","param":{"brush":1,"rgba":255,"stroke_width":0.6}}
{"cmd":"pen","type":"start","x":20,"y":40,"pressure":0.5}
{"cmd":"pen","type":"move","x":60,"y":50,"pressure":0.5}
{"cmd":"pen","type":"move","x":100,"y":60,"pressure":0.5}
{"cmd":"pen","type":"move","x":140,"y":50,"pressure":0.5}
{"cmd":"pen","type":"move","x":180,"y":40,"pressure":0.5}
{"cmd":"pen","type":"end","x":180,"y":40,"pressure":0.5}
)";
  const struct {
    const char* name;
    std::string line;
  } cases[] = {
      {"pen end", R"({"cmd":"pen","type":"end","x":30,"y":30})"},
      {"touch move", R"({"cmd":"touch","type":"move","touches":[{"id":7,"x":30,"y":30}]})"},
      {"touch cancel",
       R"({"cmd":"touch","type":"cancel","touches":[],"changed":[{"id":7,"x":30,"y":30}]})"},
      // An all-zero point is how the module tells a touch the list lacks.
      {"touch start at an all-zero point",
       R"({"cmd":"touch","type":"start","touches":[{"id":0,"x":0,"y":0,"pressure":0,)"
       R"("radius_x":0,"radius_y":0}]})"},
      {"middle button", R"({"cmd":"mouse","type":"down","x":30,"y":30,"button":"middle"})"},
  };
  const fs::path out = ScratchDir("unmatched_lift");
  fs::remove_all(out);
  const std::string plain_frame = (out / "plain.png").string();
  const ScriptRunResult plain = RunWithModule(stroke, out, plain_frame);
  ASSERT_TRUE(plain.ok());
  ASSERT_TRUE(plain.pointers_down.empty());
  const std::string drawn = ReadBinary(plain_frame);
  ASSERT_FALSE(drawn.empty());
  const std::string blank_frame = (out / "blank.png").string();
  RunWithModule(stroke.substr(0, stroke.find(R"({"cmd":"message")")), out, blank_frame);
  ASSERT_NE(ReadBinary(blank_frame), drawn) << "the stroke left no mark";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string frame = (out / "frame.png").string();
    const ScriptRunResult result = RunWithModule(stroke + c.line + "\n", out, frame);
    EXPECT_TRUE(result.ok()) << (result.errors.empty() ? "" : result.errors[0]);
    EXPECT_THAT(result.pointers_down, ::testing::IsEmpty());
    EXPECT_THAT(result.notes, ::testing::ElementsAre("frame written to " + frame));
    EXPECT_EQ(ReadBinary(frame), drawn);
  }
  fs::remove_all(out);
}

// What a page loads, the next getSnapshot gives back, and what it adds is stored: every
// element with a uuid, an element and a transform, whatever the element holds, whatever
// the uuid looks like, and under a transform nothing can place. The scene takes each
// in, drawn or without a shape: nothing is refused on the way, by the document or the
// scene.
// The snapshots of the "snapshot_gotten" events, in order; one that does not decode is
// a failure and is left out.
std::vector<::corvane::proto::Snapshot> SnapshotsGotten(const std::vector<std::string>& events) {
  std::vector<::corvane::proto::Snapshot> out;
  for (const std::string& line : events) {
    const ValueTree event = ValueTree::parse(line, nullptr, false);
    if (event.value("event_type", "") != "snapshot_gotten") continue;
    std::vector<uint8_t> bytes;
    ::corvane::proto::Snapshot snapshot;
    const bool decoded = DecodeBase64(event["snapshot"].value("base64", ""), &bytes) &&
                         snapshot.ParseFromArray(bytes.data(), static_cast<int>(bytes.size()));
    EXPECT_TRUE(decoded) << line;
    if (decoded) out.push_back(std::move(snapshot));
  }
  return out;
}

TEST(ExamplesTest, EveryElementThePageGivesComesBackInTheNextSnapshot) {
  using ::corvane::testing::SquareBundle;
  const auto opaque_only = [](const char* uuid) {
    ::corvane::proto::ElementBundle bundle = SquareBundle(uuid, 10, 0);
    bundle.clear_element();
    bundle.mutable_element()->set_opaque_text("kept and passed on");
    bundle.mutable_element()->set_format_version(1);
    return bundle;
  };
  ::corvane::proto::ElementBundle huge = SquareBundle("cccc-0003", 20, 0);
  huge.mutable_transform()->set_scale_x(2e19f);
  huge.mutable_transform()->set_scale_y(2e19f);
  const std::vector<::corvane::proto::ElementBundle> five = {
      SquareBundle("aaaa-0001", 0, 0), opaque_only("bbbb-0002"), huge,
      SquareBundle("not-hex-X", 30, 0), SquareBundle("eeee-0005", 40, 0)};
  // A page's path at the identity is stored in its own frame; a moved one as it is.
  ::corvane::proto::ElementBundle moved_square = SquareBundle("ffff-0007", 50, 0);
  moved_square.mutable_transform()->set_tx(5);
  const struct {
    const char* name;
    std::vector<::corvane::proto::ElementBundle> loaded;
    std::vector<::corvane::proto::ElementBundle> added;  // by handleCommand add_element
  } cases[] = {
      {"loadFromSnapshot", five, {}},
      {"add_element", {SquareBundle("aaaa-0001", 0, 0)}, {opaque_only("ffff-0006")}},
      {"both", five, {opaque_only("ffff-0006"), moved_square}},
  };
  const fs::path out = ScratchDir("every_element_comes_back");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ::corvane::proto::Snapshot snapshot;
    for (const auto& bundle : c.loaded) *snapshot.add_alive_elements() = bundle;
    const std::string stored = snapshot.SerializeAsString();
    std::string script = R"({"cmd":"attributes","values":[["width","200"],["height","150"]]}
{"cmd":"view","width":200,"height":150}
{"cmd":"message","name":"loadFromSnapshot","param":{"base64":")" +
                         EncodeBase64(reinterpret_cast<const uint8_t*>(stored.data()),
                                      stored.size()) +
                         R"("}}
{"cmd":"idle"}
)";
    for (const auto& bundle : c.added) {
      ::corvane::proto::Command command;
      *command.mutable_add_element()->mutable_bundle() = bundle;
      const std::string bytes = command.SerializeAsString();
      script += R"({"cmd":"message","name":"handleCommand","param":{"base64":")" +
                EncodeBase64(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()) +
                R"("}}
{"cmd":"idle"}
)";
    }
    script += R"({"cmd":"message","name":"getSnapshot"})";
    script += "\n";

    fs::remove_all(out);
    ::corvane::testing::LogCapture log;
    std::vector<std::string> events;
    const ScriptRunResult result = RunWithModule(script, out, "", &events);
    ASSERT_TRUE(result.ok()) << (result.errors.empty() ? "" : result.errors[0]);
    const std::vector<::corvane::proto::Snapshot> snapshots = SnapshotsGotten(events);
    ASSERT_FALSE(snapshots.empty());
    const ::corvane::proto::Snapshot& gotten = snapshots.back();
    std::vector<::corvane::proto::ElementBundle> expected = c.loaded;
    expected.insert(expected.end(), c.added.begin(), c.added.end());
    ASSERT_EQ(gotten.alive_elements_size(), static_cast<int>(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(gotten.alive_elements(static_cast<int>(i)).SerializeAsString(),
                expected[i].SerializeAsString())
          << expected[i].uuid();
    }
    for (const std::string& error : log.Messages(orel::base::kError)) {
      for (const char* refusal :
           {"refus", "Unable to validate", "Failed to add", "cannot add", "invalid uuid"}) {
        EXPECT_EQ(error.find(refusal), std::string::npos) << error;
      }
    }
  }
  fs::remove_all(out);
}

// Script lines for the frame tests below.
std::string CommandLine(const ::corvane::proto::Command& command) {
  const std::string bytes = command.SerializeAsString();
  return R"({"cmd":"message","name":"handleCommand","param":{"base64":")" +
         EncodeBase64(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()) + "\"}}\n";
}

std::string LoadLine(const ::corvane::proto::Snapshot& snapshot) {
  const std::string bytes = snapshot.SerializeAsString();
  return R"({"cmd":"message","name":"loadFromSnapshot","param":{"base64":")" +
         EncodeBase64(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()) + "\"}}\n";
}

std::string ToolLine(::corvane::proto::ToolParams::ToolType tool) {
  ::corvane::proto::Command command;
  command.mutable_tool_params()->set_tool(tool);
  command.mutable_tool_params()->set_brush_type(::corvane::proto::ToolParams::PLAIN_BRUSH_1);
  return CommandLine(command);
}

// A one-finger drag in ten steps, a frame after each.
std::string DragLines(int x0, int y0, int x1, int y1) {
  auto touch = [](const char* type, double x, double y) {
    const std::string point = "{\"id\":7,\"x\":" + std::to_string(x) + ",\"y\":" + std::to_string(y) + "}";
    const std::string touches = std::string(type) == "end" ? "[]" : "[" + point + "]";
    return std::string("{\"cmd\":\"touch\",\"type\":\"") + type + "\",\"touches\":" + touches +
           ",\"changed\":[" + point + "]}\n";
  };
  std::string lines = touch("start", x0, y0);
  for (int i = 1; i <= 10; ++i) {
    lines += touch("move", x0 + (x1 - x0) * i / 10.0, y0 + (y1 - y0) * i / 10.0);
    lines += "{\"cmd\":\"frames\",\"count\":1}\n";
  }
  return lines + touch("end", x1, y1) + "{\"cmd\":\"frames\",\"count\":2}\n";
}

// Runs `script` in a fresh `out` and reads the frames the script lines of the tests below
// save: "before", "after" and "reloaded".
void RunAndReadFrames(const std::string& script, const fs::path& out,
                      std::vector<std::string>* events, std::vector<uint8_t> frames[3]) {
  fs::remove_all(out);
  const ScriptRunResult result = RunWithModule(script, out, "", events);
  ASSERT_TRUE(result.ok()) << (result.errors.empty() ? "" : result.errors[0]);
  int32_t width = 0, height = 0;
  const char* names[3] = {"before", "after", "reloaded"};
  for (int i = 0; i < 3; ++i) {
    std::string error;
    ASSERT_TRUE(ReadPngFile((out / (std::string(names[i]) + ".png")).string(), &width, &height,
                            &frames[i], &error))
        << names[i] << ": " << error;
  }
}

// A filled 200 x 100 rectangle path at (100, 100), without a transform.
::corvane::proto::ElementBundle RectanglePath(const char* uuid, float x, float y) {
  ::corvane::proto::ElementBundle bundle = ::corvane::testing::SquareBundle(uuid, 0, 0);
  bundle.clear_transform();
  ::corvane::proto::Path* path = bundle.mutable_element()->mutable_path();
  path->clear_segment_args();
  for (double v : {x, y, x + 200, y, x + 200, y + 100, x, y + 100}) path->add_segment_args(v);
  return bundle;
}

// A path put back where it was is drawn where it was: every door into the scene reads a
// stored transform as a load does, so the frame after an undo, the frame after a reload
// and the frame before the edit are one picture, and the stored bytes come back as they
// were.
TEST(ExamplesTest, APathPutBackWhereItWasIsDrawnWhereItWas) {
  using ::corvane::proto::Command;
  using ::corvane::proto::ToolParams;
  const ::corvane::proto::ElementBundle square = RectanglePath("aaaa-0001", 100, 100);
  ::corvane::proto::Snapshot stored;
  *stored.add_alive_elements() = square;
  Command undo;
  undo.mutable_undo();
  Command to_identity;
  to_identity.mutable_element_mutation()->add_uuids("aaaa-0001");
  to_identity.mutable_element_mutation()->add_transforms()->set_scale_x(1);
  // S: a path under a transform no element can be placed by; O: a path the page adds at
  // the identity. One mutation moves both.
  ::corvane::proto::ElementBundle s = RectanglePath("bbbb-0002", 60, 40);
  s.mutable_transform()->set_scale_x(2e19f);
  s.mutable_transform()->set_scale_y(2e19f);
  ::corvane::proto::ElementBundle o = RectanglePath("cccc-0003", 140, 170);
  o.mutable_transform()->set_scale_x(1);
  Command add_s, add_o, move_both;
  *add_s.mutable_add_element()->mutable_bundle() = s;
  *add_o.mutable_add_element()->mutable_bundle() = o;
  for (const char* uuid : {"bbbb-0002", "cccc-0003"}) {
    move_both.mutable_element_mutation()->add_uuids(uuid);
    ::corvane::proto::AffineTransform* moved = move_both.mutable_element_mutation()->add_transforms();
    moved->set_tx(90);
    moved->set_ty(-30);
    moved->set_scale_x(0.05f);
    moved->set_scale_y(0.05f);
  }
  const std::string idle = "{\"cmd\":\"idle\"}\n";
  auto save = [](const char* name) {
    return std::string("{\"cmd\":\"save_frame\",\"path\":\"") + name + ".png\"}\n";
  };
  const std::string reload =
      std::string("{\"cmd\":\"message\",\"name\":\"getSnapshot\"}\n") +
      R"({"cmd":"message","name":"loadFromSnapshot","param":{"from_event":"snapshot_gotten","key":"snapshot"}})" +
      "\n" + idle;
  const struct {
    const char* name;
    std::string edits;  // After the first frame, "before", is saved.
    bool put_back;        // The edits end where they started.
    bool bytes_come_back;  // The loaded element is written as it was loaded.
  } cases[] = {
      {"edit-tool drag of a path stored without a transform, then undo",
       ToolLine(ToolParams::EDIT) + DragLines(5, 5, 395, 295) + DragLines(200, 150, 240, 170) +
           CommandLine(undo) + ToolLine(ToolParams::LINE) + idle,
       true, true},
      {"element_mutation to the stored identity", CommandLine(to_identity) + idle, true, false},
      {"two paths moved in one mutation, one of them stored under 2e19, then undo",
       CommandLine(move_both) + idle + CommandLine(undo) + idle, true, true},
      // Not put back: what the edit tool stores reloads to what it showed.
      {"edit-tool drag of a path stored without a transform",
       ToolLine(ToolParams::EDIT) + DragLines(5, 5, 395, 295) + DragLines(200, 150, 240, 170) +
           ToolLine(ToolParams::LINE) + idle,
       false, false},
  };
  const fs::path out = ScratchDir("a_path_put_back");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Command page;
    page.mutable_page_bounds()->set_max_x(400);
    page.mutable_page_bounds()->set_max_y(300);
    *page.mutable_camera_position() = page.page_bounds();
    std::string script = R"({"cmd":"attributes","values":[["width","400"],["height","300"]]}
{"cmd":"view","width":400,"height":300}
)" + CommandLine(page) + LoadLine(stored) + idle;
    if (std::string(c.name).find("two paths") == 0) {
      script += CommandLine(add_s) + CommandLine(add_o) + idle;
    }
    script += save("before") + c.edits + save("after") + "{\"cmd\":\"message\",\"name\":\"getSnapshot\"}\n" +
              reload + save("reloaded");

    std::vector<std::string> events;
    std::vector<uint8_t> frames[3];
    ASSERT_NO_FATAL_FAILURE(RunAndReadFrames(script, out, &events, frames));
    EXPECT_EQ(frames[1] == frames[0], c.put_back) << "the frame after the edits";
    EXPECT_TRUE(frames[2] == frames[1]) << "the frame after a reload is not the frame before it";
    // The first snapshot taken after the edits holds the loaded element byte for byte.
    const std::vector<::corvane::proto::Snapshot> snapshots = SnapshotsGotten(events);
    ASSERT_FALSE(snapshots.empty());
    const ::corvane::proto::Snapshot& gotten = snapshots.front();
    ASSERT_GE(gotten.alive_elements_size(), 1);
    if (c.bytes_come_back) {
      EXPECT_EQ(gotten.alive_elements(0).SerializeAsString(), square.SerializeAsString());
    }
  }
  fs::remove_all(out);
}

// Pixels that differ between two frames of the same size (all of them for sizes apart).
size_t PixelsApart(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  if (a.size() != b.size()) return std::max(a.size(), b.size()) / 4;
  size_t apart = 0;
  for (size_t i = 0; i + 3 < a.size(); i += 4) {
    apart += !std::equal(a.begin() + static_cast<std::ptrdiff_t>(i),
                         a.begin() + static_cast<std::ptrdiff_t>(i + 4),
                         b.begin() + static_cast<std::ptrdiff_t>(i));
  }
  return apart;
}

// A pen stroke across the middle of a 400 x 300 page, through (200, 150).
std::string PenStrokeLines(float dy) {
  std::string lines =
      "{\"cmd\":\"message\",\"name\":\"updateBrush\",\"param\":{\"brush\":1,\"rgba\":255,"
      "\"stroke_width\":0.8}}\n";
  for (int i = 0; i <= 16; ++i) {
    const double x = 120 + 10.0 * i;
    const double y = 130 + dy + 2.5 * i + 12 * std::sin(i * 0.6);
    lines += std::string("{\"cmd\":\"pen\",\"type\":\"") +
             (i == 0 ? "start" : i == 16 ? "end" : "move") + "\",\"x\":" + std::to_string(x) +
             ",\"y\":" + std::to_string(y) + ",\"pressure\":0.6}\n";
  }
  return lines + "{\"cmd\":\"idle\"}\n";
}

// A stored transform means one placement at every door: what the page sends, what the
// document stores, what the scene draws and what a reload draws agree. A transform that
// cannot place its element is refused at the door and changes nothing; an element held
// without a shape because of its transform takes its shape from one that places it; a
// stroke's own stored transform sent back moves nothing; and a stroke moved and reloaded
// any number of times keeps its stored scale. Each row compares the frame after its edits
// with the frame after a reload of the document, and with the frame before the edits.
TEST(ExamplesTest, AStoredTransformPlacesAnElementAsItsReloadDoes) {
  using ::corvane::proto::Command;
  using ::corvane::proto::ToolParams;
  const std::string idle = "{\"cmd\":\"idle\"}\n";
  const std::string page = [] {
    Command command;
    command.mutable_page_bounds()->set_max_x(400);
    command.mutable_page_bounds()->set_max_y(300);
    *command.mutable_camera_position() = command.page_bounds();
    return R"({"cmd":"attributes","values":[["width","400"],["height","300"]]}
{"cmd":"view","width":400,"height":300}
)" + CommandLine(command);
  }();
  auto save = [](const char* name) {
    return std::string("{\"cmd\":\"save_frame\",\"path\":\"") + name + ".png\"}\n";
  };
  const std::string get_snapshot = "{\"cmd\":\"message\",\"name\":\"getSnapshot\"}\n";
  const std::string reload =
      get_snapshot +
      R"({"cmd":"message","name":"loadFromSnapshot","param":{"from_event":"snapshot_gotten","key":"snapshot"}})" +
      "\n" + idle;
  const fs::path out = ScratchDir("a_stored_transform_places");

  // Two strokes drawn, stored and read back: the snapshot the rows load.
  ::corvane::proto::Snapshot strokes;
  {
    fs::remove_all(out);
    std::vector<std::string> events;
    const ScriptRunResult result = RunWithModule(
        page + ToolLine(ToolParams::LINE) + PenStrokeLines(0) + PenStrokeLines(40) + get_snapshot,
        out, "", &events);
    ASSERT_TRUE(result.ok()) << (result.errors.empty() ? "" : result.errors[0]);
    const std::vector<::corvane::proto::Snapshot> gotten = SnapshotsGotten(events);
    ASSERT_EQ(gotten.size(), 1u);
    ASSERT_EQ(gotten[0].alive_elements_size(), 2);
    strokes = gotten[0];
    strokes.clear_undo_actions();
    strokes.clear_redo_actions();
  }
  const std::string stroke_uuid = strokes.alive_elements(0).uuid();
  const ::corvane::proto::AffineTransform stroke_stored = strokes.alive_elements(0).transform();

  ::corvane::proto::Snapshot square;
  *square.add_alive_elements() = RectanglePath("aaaa-0001", 100, 100);
  ::corvane::proto::Snapshot two_paths = square;
  *two_paths.add_alive_elements() = RectanglePath("bbbb-0002", 60, 40);
  // Paths stored under transforms their scene placement overflows: each loads without a
  // shape.
  ::corvane::proto::Snapshot unplaced_scale = square;
  unplaced_scale.mutable_alive_elements(0)->mutable_transform()->set_scale_x(1e18f);
  unplaced_scale.mutable_alive_elements(0)->mutable_transform()->set_scale_y(1e18f);
  ::corvane::proto::Snapshot unplaced_tx = square;
  unplaced_tx.mutable_alive_elements(0)->mutable_transform()->set_scale_x(1);
  unplaced_tx.mutable_alive_elements(0)->mutable_transform()->set_scale_y(1);
  unplaced_tx.mutable_alive_elements(0)->mutable_transform()->set_tx(3e38f);

  auto transform = [](float tx, float ty, float sx, float sy) {
    ::corvane::proto::AffineTransform t;
    t.set_tx(tx);
    t.set_ty(ty);
    t.set_scale_x(sx);
    t.set_scale_y(sy);
    t.set_rotation(0);
    return t;
  };
  auto mutation = [](std::vector<std::pair<std::string, ::corvane::proto::AffineTransform>> parts) {
    Command command;
    for (const auto& part : parts) {
      command.mutable_element_mutation()->add_uuids(part.first);
      *command.mutable_element_mutation()->add_transforms() = part.second;
    }
    return CommandLine(command) + "{\"cmd\":\"idle\"}\n";
  };
  auto set_transforms = [](const std::string& uuid, const ::corvane::proto::AffineTransform& t) {
    return "{\"cmd\":\"message\",\"name\":\"setElementTransforms\",\"param\":{\"uuids\":[\"" +
           uuid + "\"],\"encoded_transforms\":[\"" + ::corvane::EncodeProtoBase64(t) +
           "\"]}}\n{\"cmd\":\"idle\"}\n";
  };
  auto add = [](const ::corvane::proto::ElementBundle& bundle, const char* how) {
    if (std::string(how) == "add_element") {
      Command command;
      *command.mutable_add_element()->mutable_bundle() = bundle;
      return CommandLine(command) + "{\"cmd\":\"idle\"}\n";
    }
    ::corvane::proto::ZarnElementBundle zarn;
    EXPECT_TRUE(::corvane::EncodeZarnElement(bundle, &zarn));
    std::string param = "{\"bundle\":{\"id\":\"" + zarn.uuid() + "\",\"proto\":\"" +
                        zarn.encoded_element() + "\",\"transform\":\"" +
                        zarn.encoded_transform() + "\"}";
    if (std::string(how) == "addElementToEngineBelow") param += ",\"below_uuid\":\"\"";
    return std::string("{\"cmd\":\"message\",\"name\":\"") + how + "\",\"param\":" + param +
           "}}\n{\"cmd\":\"idle\"}\n";
  };
  Command undo;
  undo.mutable_undo();
  const std::string select_all = ToolLine(ToolParams::EDIT) + DragLines(5, 5, 395, 295);
  const std::string drag = DragLines(200, 150, 240, 170);
  const std::string drag_back = DragLines(240, 170, 200, 150);
  const ::corvane::proto::AffineTransform huge = transform(0, 0, 1e18f, 1e18f);
  const ::corvane::proto::AffineTransform placing = transform(30, 20, 0.05f, 0.05f);
  std::string five_rounds;
  for (int i = 0; i < 5; ++i) {
    five_rounds += reload + select_all + drag + drag_back + ToolLine(ToolParams::LINE) + idle;
  }
  auto scale_animation = [](const std::string& uuid, float factor) {
    Command command;
    command.mutable_element_animation()->set_uuid(uuid);
    command.mutable_element_animation()->mutable_scale_animation()->set_duration(0.1);
    command.mutable_element_animation()->mutable_scale_animation()->set_scale_x(factor);
    command.mutable_element_animation()->mutable_scale_animation()->set_scale_y(factor);
    return CommandLine(command) + "{\"cmd\":\"frames\",\"count\":30}\n{\"cmd\":\"idle\"}\n";
  };
  ::corvane::proto::ElementBundle huge_square = RectanglePath("cccc-0003", 100, 100);
  *huge_square.mutable_transform() = huge;

  enum Before { kSame, kChanged, kEither };
  const struct {
    std::string name;
    const ::corvane::proto::Snapshot* stored;
    std::string edits;  // After the first frame, "before", is saved.
    Before before;      // How the frame after the edits compares with it.
    bool scale_kept;    // Every snapshot holds the first stroke's stored scale and turn.
  } cases[] = {
      // One question at every door: what the scene cannot place is refused whole.
      {"element_mutation scaling a path by 1e18", &square, mutation({{"aaaa-0001", huge}}),
       kSame, false},
      {"setElementTransforms scaling a path by 1e18", &square,
       set_transforms("aaaa-0001", huge), kSame, false},
      // A placement far off the page is a placement: the reload puts it there too.
      {"element_mutation moving a path to tx 3e38", &square,
       mutation({{"aaaa-0001", transform(3e38f, 0, 1, 1)}}), kChanged, false},
      {"one mutation moving a path and scaling another by 1e19", &two_paths,
       mutation({{"bbbb-0002", placing}, {"aaaa-0001", transform(0, 0, 1e19f, 1e19f)}}), kSame,
       false},
      {"a refused mutation, then an edit-tool drag and its undo", &square,
       mutation({{"aaaa-0001", huge}}) + select_all + drag + CommandLine(undo) +
           ToolLine(ToolParams::LINE) + idle,
       kSame, false},
      {"a scale animation of a path by 1e30", &square, scale_animation("aaaa-0001", 1e30f),
       kSame, false},
      {"a scale animation of a stroke", &strokes, scale_animation(stroke_uuid, 1.5f), kChanged,
       false},
      // Shape follows the transform.
      {"a path loaded under 1e18 moved to where it is drawn", &unplaced_scale,
       mutation({{"aaaa-0001", placing}}), kChanged, false},
      {"a path loaded at tx 3e38, off the page, moved to where it is drawn", &unplaced_tx,
       mutation({{"aaaa-0001", placing}}), kChanged, false},
      {"add_element of a path under a transform that places it", &strokes,
       add([&] {
         ::corvane::proto::ElementBundle placed = huge_square;
         *placed.mutable_transform() = placing;
         return placed;
       }(), "add_element"),
       kChanged, false},
      {"add_element of a path under 1e18", &strokes, add(huge_square, "add_element"), kSame,
       false},
      {"addElementToEngine of a path under 1e18", &strokes,
       add(huge_square, "addElementToEngine"), kSame, false},
      {"addElementToEngineBelow of a path under 1e18", &strokes,
       add(huge_square, "addElementToEngineBelow"), kSame, false},
      {"a path drawn, then given a transform that places nothing by an undo", &unplaced_scale,
       mutation({{"aaaa-0001", placing}}) + CommandLine(undo) + idle, kSame, false},
      // A stroke's stored transform round-trips.
      {"a stroke sent back its own stored transform", &strokes,
       mutation({{stroke_uuid, stroke_stored}}), kSame, true},
      {"a stroke moved by the page, then undone", &strokes,
       mutation({{stroke_uuid, placing}}) + CommandLine(undo) + idle, kSame, true},
      {"two strokes dragged by the edit tool, then undone", &strokes,
       select_all + drag + CommandLine(undo) + ToolLine(ToolParams::LINE) + idle, kSame, true},
      {"two strokes dragged by the edit tool", &strokes,
       select_all + drag + ToolLine(ToolParams::LINE) + idle, kChanged, true},
      {"two strokes dragged by the edit tool, undone and redone", &strokes,
       select_all + drag + CommandLine(undo) + [] {
         Command redo;
         redo.mutable_redo();
         return CommandLine(redo);
       }() + ToolLine(ToolParams::LINE) + idle,
       kChanged, true},
      {"five rounds of reload, then a drag away and back", &strokes, five_rounds, kEither, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string script = page + LoadLine(*c.stored) + idle + save("before") + c.edits +
                               save("after") + reload + save("reloaded");
    std::vector<std::string> events;
    std::vector<uint8_t> frames[3];
    ASSERT_NO_FATAL_FAILURE(RunAndReadFrames(script, out, &events, frames));
    EXPECT_EQ(PixelsApart(frames[2], frames[1]), 0u)
        << "the frame after a reload is not the frame before it";
    if (c.before != kEither) {
      EXPECT_EQ(PixelsApart(frames[1], frames[0]) == 0, c.before == kSame)
          << "the frame after the edits is " << PixelsApart(frames[1], frames[0])
          << " px from the frame before them";
    }
    if (c.scale_kept) {
      for (const ::corvane::proto::Snapshot& gotten : SnapshotsGotten(events)) {
        for (const ::corvane::proto::ElementBundle& bundle : gotten.alive_elements()) {
          if (bundle.uuid() != stroke_uuid) continue;
          EXPECT_EQ(bundle.transform().scale_x(), stroke_stored.scale_x());
          EXPECT_EQ(bundle.transform().scale_y(), stroke_stored.scale_y());
          EXPECT_EQ(bundle.transform().rotation(), stroke_stored.rotation());
        }
      }
    }
  }
  fs::remove_all(out);
}

}  // namespace
}  // namespace kxhost
