/*
 * Runs page scripts through the runner with a small echo module in place of the engine, and checks
 * what comes out. Script text goes in through a string stream or a file, the runner turns each
 * line into calls on the echo instance, and the instance posts events back, which land as JSON
 * lines in a file that the tests read. The fixture gives each test its own output folder and
 * copies the host's counters out before the runner goes away. Later tests call the whole program
 * with an argument list and check its exit status, its standard error and the files it makes. The
 * instance's drawing loop goes on while a pointer is down, which is what the tests on pointers and
 * frame limits rest on.
 */
#include "platform/host/script_runner.h"

#include <GLES2/gl2.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "platform/gles2/kxapi.h"
#include "platform/host/png_file.h"
#include "platform/kx/completion_callback.h"
#include "platform/kx/graphics3d.h"
#include "platform/kx/input_event.h"
#include "platform/kx/view.h"

namespace kxhost {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// "event_type" is set first and the expected JSON lines list keys in the order they were set, so
// each line starts with it. Callers add their own keys afterwards, in the order the tests spell
// out.
kx::VarDictionary Event(const char* type) {
  kx::VarDictionary event;
  event.Set("event_type", kx::Var(type));
  return event;
}

// A tiny module that tells the page what reaches it and clears to a colour.
//   attributes: "width", "height", "colour" (hex RRGGBBAA)
//   messages:   ["echo", value] posts {"event_type": "echo", "value": value};
//               ["die"] posts {"event_type": "exit"} and ends the process (status 1);
//               ["colour", "RRGGBBAA"] clears to the colour and presents a frame;
//               ["export", [width, height, bytes]] posts an "image_export" whose rows
//               are red, green, blue, ... from the top (bytes: the length to post)
//   input:      {"event_type": "input", "type", "modifiers", "time", and "x", "y"
//               for mouse or "touches", "changed", "targets": [[id, x, y, pressure], ...]};
//               while a mouse button is down, and from a touch start until no touch is
//               down, it draws frame after frame, as the engine does while a stroke is
//               drawn
//   views:      {"event_type": "view", "width", "height"}
class EchoInstance : public kx::Instance {
 public:
  explicit EchoInstance(KX_Instance handle) : kx::Instance(handle), factory_(this) {
    RequestInputEvents(KX_INPUTEVENT_CLASS_MOUSE | KX_INPUTEVENT_CLASS_WHEEL |
                       KX_INPUTEVENT_CLASS_TOUCH);
  }
  // Members are destroyed after this body has run, so the context is no longer current by the time
  // context_ goes.
  ~EchoInstance() override { glSetCurrentContextKXAPI(0); }

  // Posts "init" before anything that can fail, so the page hears of the attributes even when the
  // instance is then refused. After that the order is fixed: the GL interface, the context,
  // binding it, making it current, and then the first Draw. Without "width" and "height" the
  // surface is 8 x 4.
  bool Init(uint32_t argc, const char* argn[], const char* argv[]) override {
    int32_t width = 8, height = 4;
    kx::VarDictionary init = Event("init");
    for (uint32_t i = 0; i < argc; ++i) {
      const std::string name = argn[i];
      // Values are passed on as the strings they came in as, so a width of 4 shows as "width":"4"
      // in the "init" line. The numbers parsed below are for this instance's own use.
      init.Set(kx::Var(name), kx::Var(argv[i]));
      if (name == "width") width = atoi(argv[i]);
      if (name == "height") height = atoi(argv[i]);
      // Base 16 without a prefix: "FF0000FF" becomes 0xFF0000FF, which Draw splits into red 255,
      // green 0, blue 0 and alpha 255.
      if (name == "colour") colour_ = static_cast<uint32_t>(strtoul(argv[i], nullptr, 16));
    }
    PostMessage(init);
    // Returning false here is what makes the runner report "the module made no instance".
    if (name_fails_) return false;
    if (!glInitializeKXAPI(kx::Module::Get()->get_browser_interface())) return false;
    const int32_t attributes[] = {KX_GRAPHICS3DATTRIB_RED_SIZE,   8,
                                  KX_GRAPHICS3DATTRIB_GREEN_SIZE, 8,
                                  KX_GRAPHICS3DATTRIB_BLUE_SIZE,  8,
                                  KX_GRAPHICS3DATTRIB_ALPHA_SIZE, 8,
                                  KX_GRAPHICS3DATTRIB_WIDTH,      width,
                                  KX_GRAPHICS3DATTRIB_HEIGHT,     height,
                                  KX_GRAPHICS3DATTRIB_NONE};
    context_ = kx::Graphics3D(this, attributes);
    if (context_.is_null() || !BindGraphics(context_)) return false;
    glSetCurrentContextKXAPI(context_.kx_resource());
    // One frame is under way before any script line reaches the instance. The frame tests count on
    // it: it is the 1 in "ran 1 of 3 frames" and the 1 added to kFramesForPointersDown.
    Draw();
    return true;
  }

  void DidChangeView(const kx::View& view) override {
    kx::VarDictionary event = Event("view");
    event.Set("width", kx::Var(view.GetRect().width()));
    event.Set("height", kx::Var(view.GetRect().height()));
    // Width and height are posted as integers and the scale as a double, so the expected line has
    // "width":30 but "scale":2.0.
    event.Set("scale", kx::Var(static_cast<double>(view.GetDeviceScale())));
    PostMessage(event);
  }

  // Posts the event first and updates the pointer state afterwards. Mouse and touch keys are added
  // when the event converts to that kind, so a wheel event carries just type, modifiers and time.
  // A pen comes in as a touch event.
  bool HandleInputEvent(const kx::InputEvent& event) override {
    kx::VarDictionary posted = Event("input");
    posted.Set("type", kx::Var(static_cast<int32_t>(event.GetType())));
    posted.Set("modifiers", kx::Var(static_cast<int32_t>(event.GetModifiers())));
    posted.Set("time", kx::Var(event.GetTimeStamp()));
    const kx::MouseInputEvent mouse(event);
    if (!mouse.is_null()) {
      posted.Set("x", kx::Var(mouse.GetPosition().x()));
      posted.Set("y", kx::Var(mouse.GetPosition().y()));
      posted.Set("button", kx::Var(static_cast<int32_t>(mouse.GetButton())));
    }
    const kx::TouchInputEvent touch(event);
    if (!touch.is_null()) {
      posted.Set("touches", Points(touch, KX_TOUCHLIST_TYPE_TOUCHES));
      posted.Set("changed", Points(touch, KX_TOUCHLIST_TYPE_CHANGEDTOUCHES));
      posted.Set("targets", Points(touch, KX_TOUCHLIST_TYPE_TARGETTOUCHES));
    }
    PostMessage(posted);
    if (event.GetType() == KX_INPUTEVENT_TYPE_MOUSEDOWN) mouse_down_ = true;
    if (event.GetType() == KX_INPUTEVENT_TYPE_MOUSEUP) mouse_down_ = false;
    // As the module, it takes no touch as down before a touch start.
    if (!touch.is_null()) {
      // Needs both a touch in the list and a start, now or earlier. A move that lists touch 7 with
      // no start before it has a count of 1 but leaves the flag false. After a start of touch 6,
      // an end that still lists touch 6 keeps it true; an event with an empty list clears it.
      touch_down_ = touch.GetTouchCount(KX_TOUCHLIST_TYPE_TOUCHES) > 0 &&
                    (touch_down_ || event.GetType() == KX_INPUTEVENT_TYPE_TOUCHSTART);
    }
    // With a swap pending no new one is started here. OnSwapComplete looks at the same two flags
    // and draws then, so the loop still gets going.
    if ((mouse_down_ || touch_down_) && !swap_pending_) Draw();
    return true;
  }

  // The runner's "name" and "param" arrive as a two-element array, name first. A name that matches
  // no branch is dropped without an event; the raw string "not an array" in the first test
  // likewise gives none.
  void HandleMessage(const kx::Var& message) override {
    const kx::VarArray array(message);
    const std::string name = array.Get(0).AsString();
    if (name == "echo") {
      kx::VarDictionary event = Event("echo");
      event.Set("value", array.Get(1));
      PostMessage(event);
    } else if (name == "die") {  // as a fatal error does
      PostMessage(Event("exit"));
      // std::exit flushes open C streams but unwinds no stack, so neither the runner nor this
      // instance is destroyed. The fatal end test expects this status and the "exit" line posted
      // just before it.
      std::exit(1);
    } else if (name == "colour") {
      colour_ = static_cast<uint32_t>(strtoul(array.Get(1).AsString().c_str(), nullptr, 16));
      Draw();
    } else if (name == "export") {
      // The byte count is given apart from width and height, so a script can post sizes that do
      // not agree, such as 2 x 3 with 23 bytes where 24 are needed.
      const kx::VarArray size(array.Get(1));
      const int32_t width = size.Get(0).AsInt(), height = size.Get(1).AsInt();
      const uint32_t length = static_cast<uint32_t>(size.Get(2).AsInt());
      kx::VarArrayBuffer pixels(length);
      auto* bytes = static_cast<uint8_t*>(pixels.Map());
      // Writes whole pixels only. With 23 bytes the last start is 16, since 20 + 3 is not below
      // 23, so five pixels are filled and three bytes are left as they were.
      for (uint32_t i = 0; i + 3 < length; i += 4) {
        // The check keeps a width of 0, as in [0,0,4], from dividing by zero. For width 2, byte 8
        // is pixel 2 and so row 1; row % 3 then picks the channel, here green. Row 3 would be red
        // again.
        const uint32_t row = width > 0 ? i / 4 / static_cast<uint32_t>(width) : 0;
        bytes[i + row % 3] = 0xFF;
        bytes[i + 3] = 0xFF;
      }
      pixels.Unmap();
      kx::VarDictionary event = Event("image_export");
      event.Set("width", kx::Var(width));
      event.Set("height", kx::Var(height));
      event.Set("bytes", pixels);
      PostMessage(event);
    }
  }

  // Static because the runner creates the instance through the module factory, so a test has no
  // object to set it on beforehand. It outlives each test, which is why SetUp puts it back to
  // false.
  static bool name_fails_;

 private:
  // Gives one [id, x, y, pressure] array for each touch in the list, and an empty array for an
  // empty list. Ids go out as integers and the rest as doubles, hence [1,1.5,2.0,0.25] in the
  // expected lines.
  static kx::VarArray Points(const kx::TouchInputEvent& touch, KX_TouchListType list) {
    kx::VarArray points;
    for (uint32_t i = 0; i < touch.GetTouchCount(list); ++i) {
      const kx::TouchPoint p = touch.GetTouchByIndex(list, i);
      kx::VarArray point;
      point.Set(0, kx::Var(static_cast<int32_t>(p.id)));
      point.Set(1, kx::Var(static_cast<double>(p.position.x())));
      point.Set(2, kx::Var(static_cast<double>(p.position.y())));
      point.Set(3, kx::Var(static_cast<double>(p.pressure)));
      points.Set(i, point);
    }
    return points;
  }

  // Takes the colour apart from the top byte down. For 0x336699FF red is 0x33, or 51 / 255 = 0.2,
  // which comes back as 0x33 in the saved frame.
  void Draw() {
    glClearColor(static_cast<float>((colour_ >> 24) & 0xFF) / 255.0f,
                 static_cast<float>((colour_ >> 16) & 0xFF) / 255.0f,
                 static_cast<float>((colour_ >> 8) & 0xFF) / 255.0f,
                 static_cast<float>(colour_ & 0xFF) / 255.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // Set before the swap is asked for, so that a completion cannot have its false overwritten by
    // this line.
    swap_pending_ = true;
    context_.SwapBuffers(factory_.NewCallback(&EchoInstance::OnSwapComplete));
  }
  // Keeps frames coming while a pointer is down: each completion starts the next swap. Such a loop
  // has no end of its own, so the runner has to limit the frames it runs at the end of a script.
  // With no pointer down the chain stops here and the host can become idle.
  void OnSwapComplete(int32_t) {
    swap_pending_ = false;
    if (mouse_down_ || touch_down_) Draw();
  }

  // Members are destroyed in reverse order, so factory_, which made the callback a swap holds,
  // goes before this context.
  kx::Graphics3D context_;
  kx::CompletionCallbackFactory<EchoInstance> factory_;
  uint32_t colour_ = 0x000000FF;
  bool mouse_down_ = false;
  bool touch_down_ = false;
  // True from Draw until OnSwapComplete; HandleInputEvent reads it to avoid starting a second
  // swap.
  bool swap_pending_ = false;
};
bool EchoInstance::name_fails_ = false;

class EchoModule : public kx::Module {
 public:
  kx::Instance* CreateInstance(KX_Instance instance) override {
    return new EchoInstance(instance);
  }
};

kx::Module* CreateEchoModule() { return new EchoModule; }

// Returns the lines that end in a newline, without it. Text after the last newline is dropped, so
// an event line that was cut short shows up as a missing one. The file must not be null; Run
// checks that before the call.
std::vector<std::string> ReadLines(std::FILE* file) {
  std::vector<std::string> lines;
  // The runner left the position at the end of what it wrote. C also asks for a repositioning call
  // between writing and reading on the same stream, and this is it.
  std::rewind(file);
  std::string line;
  // An int, since a char could not tell EOF from the byte 0xFF.
  for (int c; (c = std::fgetc(file)) != EOF;) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line.push_back(static_cast<char>(c));
    }
  }
  return lines;
}

class ScriptRunnerTest : public ::testing::Test {
 protected:
  // Clears what an earlier, broken-off run may have left, but does not make the folder. The runner
  // makes it when it writes something; tests that put files there themselves call
  // create_directories first.
  void SetUp() override {
    EchoInstance::name_fails_ = false;
    dir_ = fs::path(::testing::TempDir()) /
           ("script_runner_" + std::string(::testing::UnitTest::GetInstance()
                                                ->current_test_info()
                                                ->name()));
    fs::remove_all(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs `script`; the event lines in `events`.
  ScriptRunResult Run(const std::string& script, bool keep_going = false) {
    ScriptRunnerOptions options;
    options.keep_going = keep_going;
    options.verbose = verbose;
    options.output_dir = dir_.string();
    // tmpfile may return null. The runner then writes no events, and the checks below leave the
    // event list empty instead of reading or closing a null stream.
    std::FILE* file = std::tmpfile();
    options.events = file;
    ScriptRunResult result;
    {
      // The runner lives in its own scope so that it is gone, with the module and anything it
      // might still post, before the event file is read and closed.
      PageScriptRunner runner(&CreateEchoModule, options);
      std::istringstream in(script);
      result = runner.Run(in);
      // Copied here because the host belongs to the runner and ends with this scope.
      completed_swaps = runner.host().completed_swaps();
      kept_events = runner.host().Events().size();
    }
    events = file ? ReadLines(file) : std::vector<std::string>();
    if (file) std::fclose(file);
    return result;
  }

  fs::path dir_;
  // Goes into the options at the next Run, so a test sets it beforehand. The three members below
  // are the other way round: each Run overwrites them.
  bool verbose = false;
  std::vector<std::string> events;
  size_t completed_swaps = 0;
  size_t kept_events = 0;
};

// Runs the program with `args` (after its name); its status, with what it wrote to
// standard error in `err`.
int RunProgram(std::vector<std::string> args, std::string* err) {
  // The program name comes first as in a real command line, and the messages on standard error
  // start with it.
  args.insert(args.begin(), "corvane_engine");
  std::vector<char*> argv;
  // The pointers refer to the strings in args, so args must not change from here until the program
  // returns.
  for (std::string& arg : args) argv.push_back(arg.data());
  ::testing::internal::CaptureStderr();
  const int status =
      RunPageScriptProgram(static_cast<int>(argv.size()), argv.data(), &CreateEchoModule);
  *err = ::testing::internal::GetCapturedStderr();
  return status;
}

TEST_F(ScriptRunnerTest, MessagesGoInAndEventsComeOutAsJsonLinesWithBase64) {
  const ScriptRunResult result = Run(
      "# attributes make the instance\n"
      R"({"cmd":"attributes","values":[["width","4"],["colour","FF0000FF"]]})"
      "\n\n"
      R"({"cmd":"message","name":"echo","param":{"n":1,"d":2.5,"b":{"base64":"AP8="},"l":[true,null,"s"]}})"
      "\r\n"
      R"({"cmd":"message","raw":"not an array"})"
      "\n"
      R"({"cmd":"view","width":30,"height":20,"scale":2})"
      "\n");
  EXPECT_TRUE(result.ok());
  // Comment and blank lines count too: the comment, the attributes, the blank line, "echo", the
  // raw message and the view make 6. Line numbers in errors therefore match what an editor shows.
  EXPECT_EQ(result.lines, 6u);
  EXPECT_EQ(result.bad_lines, 0u);
  EXPECT_FALSE(result.stopped);
  // "init", "echo" and "view"; the raw message gives no event.
  EXPECT_EQ(result.events, 3u);
  EXPECT_THAT(events,
              ElementsAre(R"({"event_type":"init","width":"4","colour":"FF0000FF"})",
                          R"({"event_type":"echo","value":{"n":1,"d":2.5,"b":{"base64":"AP8="},"l":[true,null,"s"]}})",
                          R"({"event_type":"view","width":30,"height":20,"scale":2.0})"));
}

// A script saved with a byte-order mark and CRLF line ends runs as it would without:
// the mark may stand before a comment as well as before a line.
TEST_F(ScriptRunnerTest, AByteOrderMarkAndCrlfLineEndsAreAccepted) {
  // The mark stands before a comment, directly before the JSON line, and before an empty line.
  for (const char* first : {"# page\r\n", "", "\r\n"}) {
    SCOPED_TRACE(first);
    const ScriptRunResult result =
        Run(std::string("\xEF\xBB\xBF") + first +
            R"({"cmd":"message","name":"echo","param":1})"
            "\r\n");
    EXPECT_TRUE(result.ok()) << (result.errors.empty() ? "" : result.errors[0]);
    // No "attributes" line is needed: the first line that needs an instance makes one without
    // attributes, so "init" holds nothing but its type.
    EXPECT_THAT(events, ElementsAre(R"({"event_type":"init"})",
                                    R"({"event_type":"echo","value":1})"));
  }
}

TEST_F(ScriptRunnerTest, PointerInputReachesTheInstance) {
  Run(R"({"cmd":"mouse","type":"down","x":3,"y":4,"button":"left","time":2})"
      "\n"
      R"({"cmd":"mouse","type":"move","x":5,"y":6,"button":"left"})"
      "\n"
      R"({"cmd":"wheel","dy":-3,"modifiers":1,"time":3})"
      "\n"
      R"({"cmd":"pen","type":"start","x":1.5,"y":2,"pressure":0.25,"time":5})"
      "\n"
      R"({"cmd":"pen","type":"end","x":1.5,"y":2,"eraser":true})"
      "\n"
      R"({"cmd":"touch","type":"move","touches":[{"id":7,"x":1,"y":2}],"changed":[]})"
      "\n");
  // Six input lines and "init". The assertion also guards the indexing below.
  ASSERT_EQ(events.size(), 7u);  // "init" first
  EXPECT_EQ(events[1],
            R"({"event_type":"input","type":0,"modifiers":0,"time":2.0,"x":3,"y":4,"button":0})");
  // Without a time, 10 ms after the previous input line.
  EXPECT_EQ(events[2],
            R"({"event_type":"input","type":2,"modifiers":0,"time":2.01,"x":5,"y":6,"button":0})");
  EXPECT_EQ(events[3], R"({"event_type":"input","type":5,"modifiers":1,"time":3.0})");
  // The pen arrives as a touch with modifier 8192, and with id 1 because the line names none. The
  // single point is in all three lists.
  EXPECT_EQ(
      events[4],
      R"({"event_type":"input","type":15,"modifiers":8192,"time":5.0,"touches":[[1,1.5,2.0,0.25]],"changed":[[1,1.5,2.0,0.25]],"targets":[[1,1.5,2.0,0.25]]})");
  // The eraser adds 16384 to the pen's 8192, which gives 24576. A lifted pen is gone from
  // "touches" but still in "changed" and "targets". The time is 5 + 0.01, and the pressure is 1.0
  // since the line gives none.
  EXPECT_EQ(
      events[5],
      R"({"event_type":"input","type":17,"modifiers":24576,"time":5.01,"touches":[],"changed":[[1,1.5,2.0,1.0]],"targets":[[1,1.5,2.0,1.0]]})");
  // The default step runs on across kinds of input: 5.01 from the pen line becomes 5.02 here.
  // "changed" stays empty as the script says, while "targets" follows "touches".
  EXPECT_EQ(
      events[6],
      R"({"event_type":"input","type":16,"modifiers":0,"time":5.02,"touches":[[7,1.0,2.0,1.0]],"changed":[],"targets":[[7,1.0,2.0,1.0]]})");
}

TEST_F(ScriptRunnerTest, BadLinesAreReportedAndStopTheRunUnlessAskedToGoOn) {
  const std::string script =
      R"({"cmd":"message","name":"echo","param":1})"
      "\n"
      "{not json\n"
      R"({"cmd":"message","name":"echo","param":2})"
      "\n"
      R"({"cmd":"attributes","values":[]})"
      "\n"
      R"({"cmd":"message","name":"echo","param":{"from_event":"snapshot_gotten","key":"snapshot"}})"
      "\n"
      R"({"cmd":"message","name":"echo","param":3})"
      "\n";
  {
    SCOPED_TRACE("stop");
    const ScriptRunResult result = Run(script);
    EXPECT_FALSE(result.ok());
    EXPECT_TRUE(result.stopped);
    // The bad line itself is counted, and nothing after it is read.
    EXPECT_EQ(result.lines, 2u);
    EXPECT_EQ(result.bad_lines, 1u);
    EXPECT_THAT(result.errors,
                ElementsAre("line 2: expected a JSON object (syntax error at byte 3)"));
    EXPECT_THAT(result.notes,
                ElementsAre("stopped at line 2 (--keep-going goes on past bad lines)"));
    EXPECT_THAT(events, ElementsAre(R"({"event_type":"init"})",
                                    R"({"event_type":"echo","value":1})"));
  }
  {
    SCOPED_TRACE("keep going");
    const ScriptRunResult result = Run(script, /*keep_going=*/true);
    EXPECT_FALSE(result.stopped);
    EXPECT_EQ(result.lines, 6u);
    EXPECT_EQ(result.bad_lines, 3u);
    EXPECT_THAT(
        result.errors,
        ElementsAre("line 2: expected a JSON object (syntax error at byte 3)",
                    "line 4: expected \"attributes\" before any line that needs the instance",
                    "line 5: expected an earlier \"snapshot_gotten\" event with the key "
                    "\"snapshot\""));
    // Refused lines post nothing, not even the one whose message was sound apart from its
    // reference, and the good lines around them run as usual.
    EXPECT_THAT(events, ElementsAre(R"({"event_type":"init"})",
                                    R"({"event_type":"echo","value":1})",
                                    R"({"event_type":"echo","value":2})",
                                    R"({"event_type":"echo","value":3})"));
  }
}

// The module draws while a pointer is down. A script that ends there is not waited on
// until the step limit: the pointers are named and the loop gets a bounded number of
// frames; the run still counts as good.
TEST_F(ScriptRunnerTest, PointersStillDownAtTheEndAreNamedAndNotWaitedFor) {
  // Each case is a script and the pointers expected to be down after it, in the runner's order: by
  // id, with the mouse last. In the second case touch 9 is lifted, which leaves touch 4, eraser 5
  // and the right button.
  const struct {
    const char* name;
    std::string script;
    std::vector<std::string> down;
  } cases[] = {
      {"a pen that never lifts",
       R"({"cmd":"pen","type":"start","x":1,"y":2,"id":3})"
       "\n"
       R"({"cmd":"pen","type":"move","x":2,"y":2,"id":3})"
       "\n",
       {"pen 3"}},
      {"touches, the eraser and the mouse",
       R"({"cmd":"touch","type":"start","touches":[{"id":9,"x":1,"y":1},{"id":4,"x":2,"y":2}]})"
       "\n"
       R"({"cmd":"touch","type":"end","touches":[{"id":4,"x":2,"y":2}],"changed":[{"id":9,"x":1,"y":1}]})"
       "\n"
       R"({"cmd":"pen","type":"start","x":1,"y":2,"id":5,"eraser":true})"
       "\n"
       R"({"cmd":"mouse","type":"down","x":3,"y":4,"button":"right"})"
       "\n",
       {"touch 4", "eraser 5", "mouse right button"}},
      {"every pointer lifted",
       R"({"cmd":"pen","type":"start","x":1,"y":2})"
       "\n"
       R"({"cmd":"pen","type":"end","x":1,"y":2})"
       "\n"
       R"({"cmd":"mouse","type":"down","x":3,"y":4,"button":"left"})"
       "\n"
       R"({"cmd":"mouse","type":"up","x":3,"y":4,"button":"left"})"
       "\n"
       R"({"cmd":"touch","type":"start","touches":[{"id":2,"x":1,"y":1}]})"
       "\n"
       R"({"cmd":"touch","type":"cancel","touches":[],"changed":[{"id":2,"x":1,"y":1}]})"
       "\n",
       {}},
      // The module ignores a move, end or cancel of a pointer whose start it never saw.
      {"a pen end whose start never came",
       R"({"cmd":"attributes","values":[]})"
       "\n"
       R"({"cmd":"view","width":30,"height":20})"
       "\n"
       R"({"cmd":"pen","type":"end","x":30,"y":30})"
       "\n",
       {}},
      {"a touch move whose start never came",
       R"({"cmd":"touch","type":"move","touches":[{"id":7,"x":1,"y":2}],"changed":[]})"
       "\n",
       {}},
      {"a touch cancel whose start never came",
       R"({"cmd":"touch","type":"cancel","touches":[],"changed":[{"id":2,"x":1,"y":1}]})"
       "\n",
       {}},
      {"a pen lifted twice",
       R"({"cmd":"pen","type":"start","x":1,"y":2})"
       "\n"
       R"({"cmd":"pen","type":"end","x":1,"y":2})"
       "\n"
       R"({"cmd":"pen","type":"end","x":1,"y":2})"
       "\n",
       {}},
      // A touch the module holds stays down through an end that still lists it, and
      // a touch start that lacks the touch among those down starts nothing.
      {"an end that lists the touch as still down",
       R"({"cmd":"touch","type":"start","touches":[{"id":6,"x":1,"y":1}]})"
       "\n"
       R"({"cmd":"touch","type":"end","touches":[{"id":6,"x":2,"y":1}]})"
       "\n"
       R"({"cmd":"touch","type":"start","touches":[],"changed":[{"id":8,"x":1,"y":1}]})"
       "\n",
       {"touch 6"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ScriptRunResult result = Run(c.script);
    EXPECT_TRUE(result.ok());
    EXPECT_FALSE(result.stopped);
    EXPECT_EQ(result.pointers_down, c.down);
    // With nothing down there must be no note at all, so a pointer wrongly taken as down fails
    // here even if its name were right.
    if (c.down.empty()) {
      EXPECT_THAT(result.notes, ::testing::IsEmpty());
      continue;
    }
    std::string names;
    for (const std::string& name : c.down) names += (names.empty() ? "" : ", ") + name;
    EXPECT_THAT(result.notes,
                ElementsAre("end of script with pointers still down (" + names +
                            "): ran at most 60 more frames without waiting for them to lift"));
    // At most 61: one for the frame drawn in Init and 60 for the limit. Without the limit the
    // drawing loop would go on to the step limit.
    EXPECT_LE(completed_swaps, 1u + PageScriptRunner::kFramesForPointersDown);
  }
}

// A "frames" line that ends early because nothing was left to run is no fault: it is
// noted only when asked. The step limit is always noted.
TEST_F(ScriptRunnerTest, FramesThatEndEarlyAreNotedOnlyWhenVerbose) {
  // The script has no pointer input, so the frame from Init is the only one: its completion draws
  // no other, and two of the three frames asked for have nothing to run.
  const std::string script = R"({"cmd":"frames","count":3})"
                             "\n";
  EXPECT_THAT(Run(script).notes, ::testing::IsEmpty());
  verbose = true;
  EXPECT_THAT(Run(script).notes, ElementsAre("ran 1 of 3 frames: nothing was left to run"));
}

// The runner keeps no history of events: a long script stays flat in memory, and a
// later line can still name the latest event of a type.
TEST_F(ScriptRunnerTest, EventsAreWrittenOutNotKept) {
  std::string script;
  for (int i = 0; i < 50; ++i) {
    script += R"({"cmd":"message","name":"echo","param":)" + std::to_string(i) + "}\n";
  }
  script += R"({"cmd":"message","name":"echo","param":{"from_event":"echo","key":"value"}})"
            "\n";
  const ScriptRunResult result = Run(script);
  EXPECT_TRUE(result.ok());
  // "init", the 50 numbered echoes and the one that refers back.
  EXPECT_EQ(result.events, 52u);
  ASSERT_EQ(events.size(), 52u);
  // The reference takes the latest "echo", whose value is 49, and not the first.
  EXPECT_EQ(events.back(), R"({"event_type":"echo","value":49})");
  // keep_events is off by default, so the host holds no events even though the reference above was
  // resolved.
  EXPECT_EQ(kept_events, 0u);
}

// A script whose reading fails part-way is reported, not thrown.
TEST_F(ScriptRunnerTest, AScriptThatCannotBeReadIsAnError) {
  // A standard stream catches what its buffer throws and sets badbit, unless its exception mask
  // asks for a rethrow. The error text checked below holds the words of this exception, so they
  // have to reach the result.
  struct FailingBuffer : std::streambuf {
    int_type underflow() override { throw std::ios_base::failure("read error"); }
  } buffer;
  std::istream in(&buffer);
  ScriptRunnerOptions options;
  PageScriptRunner runner(&CreateEchoModule, options);
  const ScriptRunResult result = runner.Run(in);
  EXPECT_TRUE(result.stopped);
  ASSERT_EQ(result.errors.size(), 1u);
  // A substring, since the library adds its own text to the message of ios_base::failure.
  EXPECT_THAT(result.errors[0], HasSubstr("line 1: cannot read the script: read error"));
}

TEST_F(ScriptRunnerTest, AnInstanceThatFailsEndsTheRunWhateverTheOption) {
  EchoInstance::name_fails_ = true;
  const ScriptRunResult result = Run(R"({"cmd":"message","name":"echo","param":1})"
                                     "\n"
                                     R"({"cmd":"idle"})"
                                     "\n",
                                     /*keep_going=*/true);
  EXPECT_TRUE(result.stopped);
  EXPECT_THAT(result.errors, ElementsAre("line 1: the module made no instance"));
  // The second line is not reached although keep_going is set. The note leaves out the hint about
  // --keep-going that a plain bad line gets, as the option makes no difference here.
  EXPECT_THAT(result.notes, ElementsAre("stopped at line 1"));
}

TEST_F(ScriptRunnerTest, EventsNameEarlierEventsValues) {
  Run(R"({"cmd":"message","name":"echo","param":{"base64":"AQID"}})"
      "\n"
      R"({"cmd":"message","name":"echo","param":[{"from_event":"echo","key":"value"},{"from_event":"init","key":"event_type"}]})"
      "\n");
  ASSERT_EQ(events.size(), 3u);
  // References work inside an array too, one for each element. The bytes 1, 2, 3 stay binary on
  // the way through and come out as "AQID" again, and "event_type" can be named like any other
  // key.
  EXPECT_EQ(events[2], R"({"event_type":"echo","value":[{"base64":"AQID"},"init"]})");
}

TEST_F(ScriptRunnerTest, ImageExportsAndFramesAreWrittenAsPng) {
  const ScriptRunResult result = Run(
      R"({"cmd":"attributes","values":[["width","5"],["height","3"],["colour","336699FF"]]})"
      "\n"
      R"({"cmd":"idle"})"
      "\n"
      R"({"cmd":"image_export_to","path":"named/first.png"})"
      "\n"
      R"({"cmd":"message","name":"export","param":[2,3,24]})"
      "\n"
      R"({"cmd":"message","name":"export","param":[1,1,4]})"
      "\n"
      R"({"cmd":"message","name":"export","param":[2,3,23]})"
      "\n"
      R"({"cmd":"message","name":"export","param":[0,3,0]})"
      "\n"
      R"({"cmd":"message","name":"export","param":[0,0,4]})"
      "\n"
      R"({"cmd":"save_frame","path":"frame.png"})"
      "\n");
  const std::string first = (dir_ / "named" / "first.png").string();
  const std::string second = (dir_ / "image_export_2.png").string();
  const std::string frame = (dir_ / "frame.png").string();
  // The first export takes the path queued by "image_export_to". The second finds none queued and
  // is named after its number, 2.
  EXPECT_THAT(result.written, ElementsAre(first, second, frame));
  EXPECT_THAT(
      result.errors,
      ElementsAre("image_export 3: expected width > 0, height > 0 and width x height x 4 bytes "
                  "of pixels",
                  "image_export 4: expected width > 0, height > 0 and width x height x 4 bytes "
                  "of pixels",
                  // Pixels without a size are no refusal.
                  "image_export 5: expected width > 0, height > 0 and width x height x 4 bytes "
                  "of pixels"));
  // A faulty export is an error but belongs to no script line, so it neither counts as a bad line
  // nor stops the run, even with keep_going off. That is why "save_frame" after it still runs.
  EXPECT_FALSE(result.stopped);
  EXPECT_EQ(result.bad_lines, 0u);

  int32_t width, height;
  std::vector<uint8_t> rgba;
  std::string error;
  ASSERT_TRUE(ReadPngFile(first, &width, &height, &rgba, &error)) << error;
  EXPECT_EQ(width, 2);
  EXPECT_EQ(height, 3);
  // Rows from the top: red, green, blue.
  EXPECT_EQ(rgba, (std::vector<uint8_t>{255, 0, 0, 255, 255, 0, 0, 255,  //
                                        0, 255, 0, 255, 0, 255, 0, 255,  //
                                        0, 0, 255, 255, 0, 0, 255, 255}));
  ASSERT_TRUE(ReadPngFile(frame, &width, &height, &rgba, &error)) << error;
  EXPECT_EQ(width, 5);
  EXPECT_EQ(height, 3);
  // 5 x 3 pixels of 4 bytes each; checked before the first pixel is indexed.
  ASSERT_EQ(rgba.size(), 60u);
  EXPECT_EQ(rgba[0], 0x33);
  EXPECT_EQ(rgba[1], 0x66);
  EXPECT_EQ(rgba[2], 0x99);
  EXPECT_EQ(rgba[3], 0xFF);
  // The events keep the pixels too, as Base64.
  ASSERT_GE(events.size(), 2u);
  // Index 1 is the first export, after "init". Its 24 bytes make 32 Base64 characters, with no
  // padding.
  EXPECT_THAT(events[1], HasSubstr(R"("bytes":{"base64":"/wAA//8AAP8A/wD/AP8A/wAA//8AAP//"})"));
}

// An export without pixels is the module's answer to a request it refused: it is noted,
// writes nothing and takes its request's path along, so that the next export goes under
// its own path. The exports are counted either way.
TEST_F(ScriptRunnerTest, ARefusedExportIsNotedAndTakesItsPathAlong) {
  // Exports 1 and 3 are refusals, with width, height and length all 0. Export 1 uses up the first
  // queued path, so "second.png" goes to export 2; exports 3 and 4 have no path queued and fall
  // back to their numbers.
  const ScriptRunResult result = Run(
      R"({"cmd":"image_export_to","path":"refused/first.png"})"
      "\n"
      R"({"cmd":"message","name":"export","param":[0,0,0]})"
      "\n"
      R"({"cmd":"image_export_to","path":"second.png"})"
      "\n"
      R"({"cmd":"message","name":"export","param":[1,1,4]})"
      "\n"
      R"({"cmd":"message","name":"export","param":[0,0,0]})"
      "\n"
      R"({"cmd":"message","name":"export","param":[2,3,24]})"
      "\n");
  const std::string second = (dir_ / "second.png").string();
  const std::string fourth = (dir_ / "image_export_4.png").string();
  EXPECT_TRUE(result.ok()) << (result.errors.empty() ? "" : result.errors[0]);
  EXPECT_THAT(result.written, ElementsAre(second, fourth));
  EXPECT_THAT(
      result.notes,
      ElementsAre("image_export 1: refused (no pixels); nothing written to " +
                      (dir_ / "refused" / "first.png").string(),
                  "image_export 2 written to " + second,
                  "image_export 3: refused (no pixels); nothing written to " +
                      (dir_ / "image_export_3.png").string(),
                  "image_export 4 written to " + fourth));
  // A refusal does not even make the folder: its path is worked out for the note without creating
  // anything on the way.
  EXPECT_FALSE(fs::exists(dir_ / "refused"));
  EXPECT_FALSE(fs::exists(dir_ / "image_export_3.png"));
  int32_t width, height;
  std::vector<uint8_t> rgba;
  std::string error;
  ASSERT_TRUE(ReadPngFile(second, &width, &height, &rgba, &error)) << error;
  EXPECT_EQ(width, 1);
  EXPECT_EQ(height, 1);
  ASSERT_TRUE(ReadPngFile(fourth, &width, &height, &rgba, &error)) << error;
  EXPECT_EQ(width, 2);
  EXPECT_EQ(height, 3);
}

using ScriptRunnerDeathTest = ScriptRunnerTest;

// GoogleTest runs suites whose names end in "DeathTest" before the others, which is what the alias
// of the fixture is for.
TEST_F(ScriptRunnerDeathTest, EventsBeforeAFatalEndAreKept) {
  // A fresh process: a forked one would inherit the GL driver's threads stopped.
  // The emulator of the x86-32 build cannot start the program again (only fork).
  if (std::getenv("CORVANE_DEATH_TEST_STYLE") != nullptr) {
    GTEST_SKIP() << "needs a fresh process, which this build's emulator cannot start";
  }
  ::testing::FLAGS_gtest_death_test_style = "threadsafe";
  // Made here because fopen does not create folders. In the "threadsafe" style the child starts
  // the test program again and runs this test from the top, so it passes through SetUp and this
  // line too and arrives at the same path.
  fs::create_directories(dir_);
  const std::string events_path = (dir_ / "events.jsonl").string();
  EXPECT_EXIT(
      {
        std::FILE* file = std::fopen(events_path.c_str(), "w");
        ScriptRunnerOptions options;
        options.events = file;
        PageScriptRunner runner(&CreateEchoModule, options);
        std::istringstream in(R"({"cmd":"message","name":"echo","param":1})"
                              "\n"
                              R"({"cmd":"message","name":"die"})"
                              "\n");
        runner.Run(in);
      },
      ::testing::ExitedWithCode(1), "");
  // Back in the parent, which reads what the child wrote. The child ended through std::exit inside
  // Run, so the fixture's TearDown did not run there and the file is still in place.
  std::FILE* file = std::fopen(events_path.c_str(), "r");
  ASSERT_NE(file, nullptr);
  EXPECT_THAT(ReadLines(file),
              ElementsAre(R"({"event_type":"init"})", R"({"event_type":"echo","value":1})",
                          R"({"event_type":"exit"})"));
  std::fclose(file);
}

TEST_F(ScriptRunnerTest, AFrameThatCannotBeWrittenIsAnError) {
  fs::create_directories(dir_);
  // An ordinary file stands where "file/x.png" needs a folder, so the frame cannot be opened for
  // writing.
  std::FILE* blocker = std::fopen((dir_ / "file").c_str(), "w");
  ASSERT_NE(blocker, nullptr);
  std::fclose(blocker);
  const ScriptRunResult result = Run(R"({"cmd":"save_frame","path":"file/x.png"})"
                                     "\n");
  ASSERT_EQ(result.errors.size(), 1u);
  EXPECT_THAT(result.errors[0],
              HasSubstr("line 1: cannot open " + (dir_ / "file" / "x.png").string()));
  // Unlike a faulty export, a failed "save_frame" is the fault of its own line and stops the run.
  EXPECT_TRUE(result.stopped);
}

TEST_F(ScriptRunnerTest, TheProgramReadsItsCommandLine) {
  const fs::path script = dir_ / "page.jsonl";
  fs::create_directories(dir_);
  {
    std::FILE* file = std::fopen(script.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs(R"({"cmd":"message","name":"echo","param":"hi"})"
               "\n",
               file);
    std::fclose(file);
  }
  const std::string events_path = (dir_ / "events.jsonl").string();
  // The folder "out" does not exist yet; the program has to make it.
  const std::string frame_path = (dir_ / "out" / "last.png").string();
  std::vector<std::string> args = {"corvane_engine", "--events", events_path, "--frame",
                                   frame_path, script.string()};
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  EXPECT_EQ(RunPageScriptProgram(static_cast<int>(argv.size()), argv.data(), &CreateEchoModule),
            0);
  std::FILE* file = std::fopen(events_path.c_str(), "r");
  ASSERT_NE(file, nullptr);
  EXPECT_THAT(ReadLines(file), ElementsAre(R"({"event_type":"init"})",
                                           R"({"event_type":"echo","value":"hi"})"));
  std::fclose(file);
  EXPECT_TRUE(fs::exists(frame_path));

  // A bad line makes the status 1, also when the run goes on.
  {
    std::FILE* file = std::fopen(script.c_str(), "w");
    ASSERT_NE(file, nullptr);
    // "nap" is no command, while "idle" is. The first case below stops at the bad line, the second
    // goes on to the end, and both return 1.
    std::fputs("{\"cmd\":\"nap\"}\n{\"cmd\":\"idle\"}\n", file);
    std::fclose(file);
  }
  // Status 2 comes before the script is run: the case with "extra" names the same bad script but
  // returns 2, not 1. A step limit of 0 is refused as well.
  const struct {
    std::vector<std::string> args;
    int status;
  } cases[] = {
      {{"corvane_engine", "--events", events_path, script.string()}, 1},
      {{"corvane_engine", "--events", events_path, "--keep-going", script.string()}, 1},
      {{"corvane_engine"}, 2},
      {{"corvane_engine", "--bogus", script.string()}, 2},
      {{"corvane_engine", "--step-limit", "0", script.string()}, 2},
      {{"corvane_engine", (dir_ / "missing.jsonl").string()}, 2},
      {{"corvane_engine", "--events", events_path, script.string(), "extra"}, 2},
      {{"corvane_engine", "--events"}, 2},
      {{"corvane_engine", dir_.string()}, 2},
  };
  for (const auto& c : cases) {
    // A copy, because the cases are const and argv needs pointers to characters that may be
    // changed.
    std::vector<std::string> a = c.args;
    std::vector<char*> v;
    for (std::string& arg : a) v.push_back(arg.data());
    EXPECT_EQ(RunPageScriptProgram(static_cast<int>(v.size()), v.data(), &CreateEchoModule),
              c.status)
        << a.back();
  }
}

// What the program says about a bad command line or a script it cannot read, and the
// folders it makes.
TEST_F(ScriptRunnerTest, TheProgramSaysWhatIsWrongWithItsCommandLine) {
  fs::create_directories(dir_);
  const fs::path script = dir_ / "page.jsonl";
  {
    std::FILE* file = std::fopen(script.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs(R"({"cmd":"message","name":"echo","param":"hi"})"
               "\n",
               file);
    std::fclose(file);
  }
  // The arguments here leave out the program name, which RunProgram puts in front. On Linux a
  // folder can be opened for reading and fails at the first read, so its case needs more than a
  // check that the script opened.
  const struct {
    std::vector<std::string> args;
    int status;
    std::string first_line;  // of standard error
  } cases[] = {
      {{dir_.string()}, 2, "corvane_engine: cannot read " + dir_.string() + ": Is a directory"},
      {{(dir_ / "none.jsonl").string()}, 2,
       "corvane_engine: cannot read " + (dir_ / "none.jsonl").string() +
           ": No such file or directory"},
      {{"--bogus", script.string()}, 2, "corvane_engine: unknown option --bogus"},
      {{script.string(), "--frame"}, 2, "corvane_engine: option --frame needs a value"},
      {{script.string(), script.string()}, 2,
       "corvane_engine: one SCRIPT only; " + script.string() + " is a second one"},
      {{}, 2, "usage: corvane_engine [--events FILE] [--out-dir DIR] [--frame FILE] "
              "[--keep-going]"},
  };
  for (const auto& c : cases) {
    std::string err;
    EXPECT_EQ(RunProgram(c.args, &err), c.status) << c.first_line;
    // Compares the first line alone, as more text may follow. If there is no newline, find returns
    // npos and the whole text is compared.
    EXPECT_EQ(err.substr(0, err.find('\n')), c.first_line);
    // Searching backwards from position 0 can match just at the start, so this asks whether the
    // line begins with that text. An unknown option is followed by the usage text.
    if (c.first_line.rfind("corvane_engine: unknown", 0) == 0) {
      EXPECT_THAT(err, HasSubstr("\nusage: corvane_engine"));
    }
  }

  // The events file's folder is made, as the output folder is.
  const fs::path out = dir_ / "new" / "out";
  std::string err;
  EXPECT_EQ(RunProgram({"--out-dir", out.string(), "--events", (out / "ev.jsonl").string(),
                        "--frame", "last.png", script.string()},
                       &err),
            0)
      << err;
  EXPECT_TRUE(fs::exists(out / "ev.jsonl"));
  EXPECT_TRUE(fs::exists(out / "last.png"));

  // --help goes to standard output and names every option.
  ::testing::internal::CaptureStdout();
  // Help needs no SCRIPT and returns 0, whereas an empty command line returns 2 and puts the usage
  // on standard error.
  EXPECT_EQ(RunProgram({"--help"}, &err), 0);
  const std::string help = ::testing::internal::GetCapturedStdout();
  // A new option has to be added to this list by hand to have its help text checked.
  for (const char* option : {"--events", "--out-dir", "--frame", "--keep-going", "--step-limit",
                             "--verbose", "--help"}) {
    EXPECT_THAT(help, HasSubstr(option));
  }
}

}  // namespace
}  // namespace kxhost
