/*
 * These tests pin down how one line of page script text becomes a ScriptLine, and what is said
 * when it can't. Refused lines are driven from a table of texts and exact messages, while accepted
 * lines are parsed and their fields compared, for messages partly after conversion to the values a
 * page would send. Several tests parse more than once into the same ScriptLine, so they also rely
 * on each successful parse leaving nothing behind from the line before. The last test covers the
 * Base64 helpers that carry byte buffers in and out of JSON.
 */
#include "platform/host/script_line.h"

#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"

namespace kxhost {
namespace {

using ::testing::ElementsAre;
using ::testing::Pair;

// A refused line and the whole error expected for it. The comparison is exact, so rewording a
// message in the parser means changing its row here. Both members are borrowed pointers, so a text
// built at run time must outlive the table.
struct BadLine {
  const char* text;
  const char* error;
};

// Rows run from broken JSON through the command name to the keys of single commands. Byte
// positions in syntax errors count from 1 and may point just past the end: "{" fails at byte 2,
// and in the row ending in " x" the object takes 14 bytes, the space is the 15th and the x the
// 16th.
TEST(ScriptLineTest, BadLinesSayWhatWasExpected) {
  // 65 brackets are one more than kMaxScriptNesting allows. The text is otherwise valid JSON but
  // not an object, so getting the nesting message shows that depth is judged before the kind of
  // the outermost value.
  const std::string too_deep = std::string(65, '[') + std::string(65, ']');
  // The table keeps too_deep.c_str(), so too_deep has to stay alive and unchanged until the loop
  // below is done.
  const std::vector<BadLine> cases = {
      {"{", "expected a JSON object (syntax error at byte 2)"},
      {"{\"cmd\":\"idle\"} x", "expected a JSON object (syntax error at byte 16)"},
      {"[1, 2]", "expected a JSON object"},
      {R"({"cmd":"pen","type":"move","x":1e400,"y":2})",
       "expected a JSON object (a number out of range)"},
      {"{\"cmd\":\"idle\xff\"}", "expected a JSON object (syntax error at byte 13)"},
      {"\"idle\"", "expected a JSON object"},
      {too_deep.c_str(), "nested deeper than 64 levels"},
      {R"({"command":"idle"})", "expected \"cmd\" to be a string"},
      {R"({"cmd":3})", "expected \"cmd\" to be a string"},
      {R"({"cmd":"draw"})",
       "unknown \"cmd\" \"draw\"; expected attributes, view, message, mouse, wheel, touch, pen, "
       "frames, idle, save_frame or image_export_to"},
      {R"({"cmd":"idle","count":1})", "unknown key \"count\" in a \"idle\" line"},
      {R"({"cmd":"attributes","values":{"width":"10"}})",
       "expected \"values\" to be an array of [name, value] string pairs"},
      {R"({"cmd":"attributes","values":[["width",10]]})",
       "expected \"values\" to be an array of [name, value] string pairs"},
      {R"({"cmd":"view","width":300})",
       "expected \"height\" to be an integer from 0 to 100000"},
      {R"({"cmd":"view","width":-1,"height":2})",
       "expected \"width\" to be an integer from 0 to 100000"},
      {R"({"cmd":"view","width":2.5,"height":2})",
       "expected \"width\" to be an integer from 0 to 100000"},
      {R"({"cmd":"view","width":2,"height":2,"scale":0})",
       "expected \"scale\" to be a number from 0.01 to 100"},
      {R"({"cmd":"message"})", "expected \"name\" to be a string, or \"raw\""},
      {R"({"cmd":"message","name":7})", "expected \"name\" to be a string, or \"raw\""},
      {R"({"cmd":"message","name":"clear","raw":["clear"]})",
       "expected either \"name\" (with an optional \"param\") or \"raw\""},
      {R"({"cmd":"message","name":"handleCommand","param":{"base64":"AAE"}})",
       "expected \"base64\" to be a string of standard Base64"},
      {R"({"cmd":"message","name":"handleCommand","param":{"base64":"AA-_"}})",
       "expected \"base64\" to be a string of standard Base64"},
      {R"({"cmd":"message","name":"x","param":[{"base64":7}]})",
       "expected \"base64\" to be a string of standard Base64"},
      {R"({"cmd":"message","name":"x","param":{"from_event":"snapshot_gotten"}})",
       "expected {\"from_event\": event type, \"key\": key}, both strings"},
      {R"({"cmd":"mouse","type":"press","x":1,"y":2})",
       "expected \"type\" to be \"down\", \"up\", \"move\", \"enter\" or \"leave\""},
      {R"({"cmd":"mouse","type":"down","x":1})",
       "expected \"y\" to be an integer from -1000000 to 1000000"},
      {R"({"cmd":"mouse","type":"down","x":1,"y":2,"button":2})",
       "expected \"button\" to be \"none\", \"left\", \"middle\" or \"right\""},
      {R"({"cmd":"mouse","type":"down","x":1,"y":2,"time":-1})",
       "expected \"time\" to be a number from 0 to 1e+09"},
      {R"({"cmd":"mouse","type":"down","x":1,"y":2,"modifiers":4294967296})",
       "expected \"modifiers\" to be an integer from 0 to 4294967295"},
      {R"({"cmd":"wheel","dy":"up"})", "expected \"dy\" to be a number from -1e+06 to 1e+06"},
      {R"({"cmd":"touch","type":"start"})", "expected \"touches\""},
      {R"({"cmd":"touch","type":"start","touches":{}})",
       "expected \"touches\" to be an array of at most 32 touch points"},
      {R"({"cmd":"touch","type":"start","touches":[1]})",
       "expected every point of \"touches\" to be an object"},
      {R"({"cmd":"touch","type":"move","touches":[],"targets":[{"id":1,"x":2}]})",
       "in a point of \"targets\": expected \"y\" to be a number from -1e+06 to 1e+06"},
      {R"({"cmd":"touch","type":"move","touches":[{"id":1,"x":2,"y":3,"tilt":1}]})",
       "in a point of \"touches\": unknown key \"tilt\""},
      {R"({"cmd":"pen","type":"down","x":1,"y":2})",
       "expected \"type\" to be \"start\", \"move\", \"end\" or \"cancel\""},
      {R"({"cmd":"pen","type":"move","x":1,"y":2,"tilt":0.5})",
       "unknown key \"tilt\" in a \"pen\" line"},
      {R"({"cmd":"pen","type":"move","x":1,"y":2,"pressure":-0.5})",
       "expected \"pressure\" to be a number from 0 to 1000"},
      {R"({"cmd":"pen","type":"move","x":1,"y":2,"eraser":1})",
       "expected \"eraser\" to be true or false"},
      {R"({"cmd":"frames"})", "expected \"count\" to be an integer from 1 to 100000"},
      {R"({"cmd":"frames","count":0})", "expected \"count\" to be an integer from 1 to 100000"},
      {R"({"cmd":"save_frame","path":""})", "expected \"path\" to be a non-empty string"},
      {R"({"cmd":"image_export_to"})", "expected \"path\" to be a non-empty string"},
  };
  // Each case gets a fresh line and error, because the contents of a ScriptLine are unspecified
  // after a refusal and must not leak into the next case.
  for (const BadLine& c : cases) {
    SCOPED_TRACE(c.text);
    ScriptLine line;
    std::string error;
    EXPECT_FALSE(ParseScriptLine(c.text, &line, &error));
    EXPECT_EQ(error, c.error);
  }
}

// Lines without a command still count as valid: the parser returns true and leaves kNone, which
// lets a script hold spacing and notes without being reported as bad.
TEST(ScriptLineTest, BlankLinesAndCommentsDoNothing) {
  // The last text shows that '#' may follow leading blanks and that nothing after it is read as
  // JSON, since the broken object there causes no error.
  for (const char* text : {"", "   ", "\t\r", "# a comment", "  # {\"cmd\": bad"}) {
    ScriptLine line;
    std::string error;
    EXPECT_TRUE(ParseScriptLine(text, &line, &error)) << text;
    EXPECT_EQ(line.command, ScriptCommand::kNone);
  }
}

// Attributes are kept as a list of pairs rather than a map. Both "use_msaa" entries must survive,
// in the order written, so that whoever receives them decides which one counts.
TEST(ScriptLineTest, AttributesKeepTheirOrderAndRepeats) {
  ScriptLine line;
  std::string error;
  ASSERT_TRUE(ParseScriptLine(
      R"({"cmd":"attributes","values":[["use_msaa","true"],["use_msaa","no"],["width","1024px"]]})",
      &line, &error))
      << error;
  EXPECT_EQ(line.command, ScriptCommand::kAttributes);
  EXPECT_THAT(line.attributes, ElementsAre(Pair("use_msaa", "true"), Pair("use_msaa", "no"),
                                           Pair("width", "1024px")));
}

// Follows a message from its text to page values: "name" and "param" become a two-element array,
// {"base64": ...} becomes a byte buffer at any of the tested depths, and {"from_event": ...} is
// only flagged, not looked up.
TEST(ScriptLineTest, MessagesTakeByteBuffersAsBase64AndKeepReferences) {
  ScriptLine line;
  std::string error;
  ASSERT_TRUE(ParseScriptLine(
      R"({"cmd":"message","name":"addImageData","param":{"uri":"a","imageData":{"base64":"AP8Q"},"width":1,"big":3000000000,"f":0.5}})",
      &line, &error))
      << error;
  ASSERT_EQ(line.command, ScriptCommand::kMessage);
  EXPECT_FALSE(line.has_references);
  // Converting to a page value checks what an instance would be sent, which the tree alone can't
  // show, such as whether a number arrives as an int or a double.
  const kx::Var var = FromValueTree(line.message);
  const kx::VarArray array(var);
  // An ASSERT, since the reads of elements 0 and 1 that follow make no sense for a shorter array.
  ASSERT_EQ(array.GetLength(), 2u);
  EXPECT_EQ(array.Get(0).AsString(), "addImageData");
  const kx::VarDictionary param(array.Get(1));
  kx::VarArrayBuffer buffer(param.Get("imageData"));
  ASSERT_EQ(buffer.ByteLength(), 3u);
  // "AP8Q" holds the 6-bit values 0, 15, 60 and 16, which join into the bytes 00 FF 10. The mapped
  // pointer is read only until Unmap below.
  const auto* bytes = static_cast<const uint8_t*>(buffer.Map());
  EXPECT_EQ(bytes[0], 0x00);
  EXPECT_EQ(bytes[1], 0xFF);
  EXPECT_EQ(bytes[2], 0x10);
  buffer.Unmap();
  // 1 fits a 32-bit int and stays one, whereas 3000000000 is above 2147483647 and has to become a
  // double to keep its value.
  EXPECT_TRUE(param.Get("width").is_int());
  EXPECT_TRUE(param.Get("big").is_double());  // past 32 bits, as the page sends it
  EXPECT_EQ(param.Get("big").AsDouble(), 3000000000.0);
  EXPECT_TRUE(param.Get("f").is_double());

  // A message of the name alone, as the page sends ["clear"].
  ASSERT_TRUE(ParseScriptLine(R"({"cmd":"message","name":"clear"})", &line, &error));
  EXPECT_EQ(line.message.dump(), R"(["clear"])");
  // A raw message is sent as it is.
  ASSERT_TRUE(ParseScriptLine(R"({"cmd":"message","raw":{"not":"an array"}})", &line, &error));
  EXPECT_EQ(line.message.dump(), R"({"not":"an array"})");
  // An empty buffer.
  ASSERT_TRUE(ParseScriptLine(R"({"cmd":"message","name":"x","param":{"base64":""}})", &line,
                              &error));
  EXPECT_TRUE(line.message[1].is_binary());
  EXPECT_TRUE(line.message[1].get_binary().empty());

  ASSERT_TRUE(ParseScriptLine(
      R"({"cmd":"message","name":"loadFromSnapshot","param":{"from_event":"snapshot_gotten","key":"snapshot"}})",
      &line, &error));
  // The parser has no events to look in, so it leaves the reference object in the tree and raises
  // this flag. The runner reads the flag to decide whether the tree needs a walk before sending.
  EXPECT_TRUE(line.has_references);
}

// A pen has no event type of its own here. Its line becomes a touch event with one point, and only
// the modifier bits tell it from a finger.
TEST(ScriptLineTest, PenLinesAreTouchEventsWithThePenModifier) {
  ScriptLine line;
  std::string error;
  ASSERT_TRUE(ParseScriptLine(
      R"({"cmd":"pen","type":"move","id":4,"x":10.5,"y":20,"pressure":0.25,"time":1.5})", &line,
      &error))
      << error;
  EXPECT_EQ(line.command, ScriptCommand::kInput);
  EXPECT_EQ(line.input.type, KX_INPUTEVENT_TYPE_TOUCHMOVE);
  EXPECT_EQ(line.input.modifiers, static_cast<uint32_t>(KX_INPUTEVENT_MODIFIER_PEN));
  EXPECT_TRUE(line.has_time);
  EXPECT_EQ(line.input.time_stamp, 1.5);
  // While the pen is moving, its single point has to be in all three lists: it is down, it
  // changed, and it belongs to this instance.
  for (const auto list : {KX_TOUCHLIST_TYPE_TOUCHES, KX_TOUCHLIST_TYPE_CHANGEDTOUCHES,
                          KX_TOUCHLIST_TYPE_TARGETTOUCHES}) {
    ASSERT_EQ(line.input.touch_lists[list].size(), 1u) << list;
    const kx::TouchPoint& point = line.input.touch_lists[list][0];
    EXPECT_EQ(point.id, 4u);
    EXPECT_EQ(point.position.x(), 10.5f);
    EXPECT_EQ(point.position.y(), 20.0f);
    EXPECT_EQ(point.pressure, 0.25f);
  }

  // A lifted pen is no longer down but still this instance's; the eraser adds its bit.
  ASSERT_TRUE(
      ParseScriptLine(R"({"cmd":"pen","type":"end","x":1,"y":2,"eraser":true})", &line, &error));
  EXPECT_EQ(line.input.type, KX_INPUTEVENT_TYPE_TOUCHEND);
  EXPECT_EQ(line.input.modifiers,
            static_cast<uint32_t>(KX_INPUTEVENT_MODIFIER_PEN | KX_INPUTEVENT_MODIFIER_ERASER));
  // The earlier line set has_time to true on this same object, so this also checks that a new
  // parse resets it.
  EXPECT_FALSE(line.has_time);
  // After an end, only the list of touches still down is empty. The point stays in the other two,
  // which is how a reader of the event learns which pointer lifted. Its id is 1 because the line
  // gives none.
  EXPECT_TRUE(line.input.touch_lists[KX_TOUCHLIST_TYPE_TOUCHES].empty());
  for (const auto list : {KX_TOUCHLIST_TYPE_CHANGEDTOUCHES, KX_TOUCHLIST_TYPE_TARGETTOUCHES}) {
    ASSERT_EQ(line.input.touch_lists[list].size(), 1u) << list;
    EXPECT_EQ(line.input.touch_lists[list][0].id, 1u);
  }
}

// Covers the lists a touch line may leave out, then the mapping of mouse types and buttons.
TEST(ScriptLineTest, TouchTargetsDefaultToTheTouchesAndMouseButtonsMap) {
  ScriptLine line;
  std::string error;
  ASSERT_TRUE(ParseScriptLine(
      R"({"cmd":"touch","type":"start","touches":[{"id":1,"x":1,"y":2},{"id":2,"x":3,"y":4,"pressure":0.5}]})",
      &line, &error))
      << error;
  EXPECT_EQ(line.input.type, KX_INPUTEVENT_TYPE_TOUCHSTART);
  EXPECT_EQ(line.input.modifiers, 0u);
  // With no "targets" given, both points of "touches" are copied there, pressure included.
  ASSERT_EQ(line.input.touch_lists[KX_TOUCHLIST_TYPE_TARGETTOUCHES].size(), 2u);
  EXPECT_EQ(line.input.touch_lists[KX_TOUCHLIST_TYPE_TARGETTOUCHES][1].pressure, 0.5f);
  // The first point gives no pressure and gets 1, not 0. The runner's pointer tracking depends on
  // such a difference, as it takes a point of all zeros for a missing one.
  EXPECT_EQ(line.input.touch_lists[KX_TOUCHLIST_TYPE_TOUCHES][0].pressure, 1.0f);
  // Unlike the targets, the changed list is not filled in from the touches when a line leaves it
  // out.
  EXPECT_TRUE(line.input.touch_lists[KX_TOUCHLIST_TYPE_CHANGEDTOUCHES].empty());

  // A touch end: the lifted touch joins the targets unless they are given.
  ASSERT_TRUE(ParseScriptLine(
      R"({"cmd":"touch","type":"end","touches":[{"id":2,"x":3,"y":4}],"changed":[{"id":1,"x":1,"y":2},{"id":2,"x":3,"y":4}]})",
      &line, &error))
      << error;
  // The default targets are the touches followed by those changed points whose id is not there
  // yet. Touches {2} and changed {1, 2} give 2, 1: id 2 is not repeated, and the lifted id 1 comes
  // last.
  ASSERT_EQ(line.input.touch_lists[KX_TOUCHLIST_TYPE_TARGETTOUCHES].size(), 2u);
  EXPECT_EQ(line.input.touch_lists[KX_TOUCHLIST_TYPE_TARGETTOUCHES][0].id, 2u);
  EXPECT_EQ(line.input.touch_lists[KX_TOUCHLIST_TYPE_TARGETTOUCHES][1].id, 1u);
  ASSERT_TRUE(ParseScriptLine(
      R"({"cmd":"touch","type":"end","touches":[],"targets":[],"changed":[{"id":1,"x":1,"y":2}]})",
      &line, &error))
      << error;
  // An empty "targets" array is an answer, not an omission, so the lifted touch is not added.
  EXPECT_TRUE(line.input.touch_lists[KX_TOUCHLIST_TYPE_TARGETTOUCHES].empty());

  // Each row pairs a mouse line with its event type and button. The "leave" row names no button
  // and must come out as NONE, even though the row before it set one on the same object.
  const struct {
    const char* text;
    KX_InputEvent_Type type;
    KX_InputEvent_MouseButton button;
  } mice[] = {
      {R"({"cmd":"mouse","type":"down","x":1,"y":2,"button":"left"})",
       KX_INPUTEVENT_TYPE_MOUSEDOWN, KX_INPUTEVENT_MOUSEBUTTON_LEFT},
      {R"({"cmd":"mouse","type":"up","x":1,"y":2,"button":"right"})", KX_INPUTEVENT_TYPE_MOUSEUP,
       KX_INPUTEVENT_MOUSEBUTTON_RIGHT},
      {R"({"cmd":"mouse","type":"move","x":1,"y":2,"button":"middle"})",
       KX_INPUTEVENT_TYPE_MOUSEMOVE, KX_INPUTEVENT_MOUSEBUTTON_MIDDLE},
      {R"({"cmd":"mouse","type":"leave","x":1,"y":2})", KX_INPUTEVENT_TYPE_MOUSELEAVE,
       KX_INPUTEVENT_MOUSEBUTTON_NONE},
  };
  for (const auto& mouse : mice) {
    ASSERT_TRUE(ParseScriptLine(mouse.text, &line, &error)) << error;
    EXPECT_EQ(line.input.type, mouse.type) << mouse.text;
    EXPECT_EQ(line.input.button, mouse.button) << mouse.text;
  }
}

// Checks both directions with bytes that need '+' and '/', the two characters in which the
// standard and the URL alphabet differ.
TEST(ScriptLineTest, Base64IsStandardWithPadding) {
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(DecodeBase64("", &bytes));
  EXPECT_TRUE(bytes.empty());
  // '+', '/' and '8' stand for 62, 63 and 60. Their 18 bits give FB FF, and the two bits left over
  // are zero.
  EXPECT_TRUE(DecodeBase64("+/8=", &bytes));
  EXPECT_EQ(bytes, (std::vector<uint8_t>{0xFB, 0xFF}));
  // In turn: missing padding, the URL alphabet, data after padding, too much padding, and a blank
  // or a line break inside.
  for (const char* bad : {"+/8", "-_8=", "AA==AA==", "A===", "AB C", "AB\nC"}) {
    EXPECT_FALSE(DecodeBase64(bad, &bytes)) << bad;
  }
  // Seven bytes are two full groups of three and one byte over, so the text has 12 characters and
  // ends in two '='.
  const std::vector<uint8_t> all = {0, 1, 2, 0xFD, 0xFE, 0xFF, 0x3E};
  EXPECT_EQ(EncodeBase64(all.data(), all.size()), "AAEC/f7/Pg==");
  ASSERT_TRUE(DecodeBase64("AAEC/f7/Pg==", &bytes));
  EXPECT_EQ(bytes, all);

  // JSON has no type for bytes, so an event's binary value must be wrapped before it is dumped.
  // The wrapped form is the one a message line accepts, so output can be pasted back as input.
  ValueTree event = {{"event_type", "snapshot_gotten"},
                     {"snapshot", ValueTree::binary({0xFB, 0xFF})}};
  EXPECT_EQ(ToScriptJson(event).dump(),
            R"({"event_type":"snapshot_gotten","snapshot":{"base64":"+/8="}})");
}

}  // namespace
}  // namespace kxhost
