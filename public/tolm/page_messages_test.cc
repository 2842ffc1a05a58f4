#include "public/tolm/page_messages.h"

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "orel/base/logseverity.h"
#include "public/fingerprint/fingerprint.h"
#include "public/zarn/zarn.h"
#include "test_support/log_capture.h"
#include "test_support/recording_page_target.h"

namespace corvane {
namespace {

using testing::LogCapture;
using testing::RecordingPageTarget;
using Strings = std::vector<std::string>;

// A key left out of the list is absent from the dictionary, which is how rows express a missing
// key. Values are plain Vars, so a row can also put a wrong type under a right key.
kx::Var Dict(std::initializer_list<std::pair<const char*, kx::Var>> entries) {
  kx::VarDictionary dict;
  for (const auto& entry : entries) dict.Set(entry.first, entry.second);
  return dict;
}

// Elements take indices from 0 in list order. An empty list gives an array of length zero, whose
// first element then reads as undefined; the "empty array" row depends on that.
kx::Var Array(std::initializer_list<kx::Var> elements) {
  kx::VarArray array;
  uint32_t i = 0;
  for (const kx::Var& element : elements) array.Set(i++, element);
  return array;
}

// Map and Unmap are paired here so that the buffer enters a test unmapped; the map count check in
// AddImageDataReleasesTheMapping depends on it. An empty string gives a zero-length buffer that is
// never mapped. Byte literals reach this function through std::string's C string constructor, so a
// zero byte inside one would cut it short.
kx::Var Buffer(const std::string& bytes) {
  kx::VarArrayBuffer buffer(static_cast<uint32_t>(bytes.size()));
  if (!bytes.empty()) {
    std::memcpy(buffer.Map(), bytes.data(), bytes.size());
    buffer.Unmap();
  }
  return buffer;
}

// The bytes are copied into the string while the buffer is still mapped, because the pointer from
// Map is not to be used after Unmap. A zero-length buffer returns early without being mapped.
std::string BufferBytes(const kx::Var& var) {
  kx::VarArrayBuffer buffer(var);
  if (buffer.ByteLength() == 0) return std::string();
  std::string bytes(static_cast<const char*>(buffer.Map()), buffer.ByteLength());
  buffer.Unmap();
  return bytes;
}

// Always builds both elements. Rows about a missing parameter call Array with the name alone,
// since an undefined or null second element is a different case.
kx::Var Message(const char* name, const kx::Var& param) { return Array({kx::Var(name), param}); }

// Only tx is set. The recorder prints that value beside the uuid, so Transform(2) paired with "b"
// shows up as "b:2" and proves which transform went to which element.
std::string Transform(float tx) {
  proto::AffineTransform transform;
  transform.set_tx(tx);
  return EncodeProtoBase64(transform);
}

// A scale_x of 0 flattens the x axis, which leaves a matrix without an inverse although every
// value in it is finite.
std::string Scaled(float scale) {
  proto::AffineTransform transform;
  transform.set_scale_x(scale);
  return EncodeProtoBase64(transform);
}

// Scaling both axes squares the factor in the determinant. With 2e19 each scale fits a float, but
// the product 4e38 is above the largest float, about 3.4e38.
std::string Scaled2(float scale) {
  proto::AffineTransform transform;
  transform.set_scale_x(scale);
  transform.set_scale_y(scale);
  return EncodeProtoBase64(transform);
}

std::string ElementText() {
  proto::Element element;
  element.set_opaque_text("ink");
  return EncodeProtoBase64(element);
}

// The element text is always decodable, so a row that passes a broken transform fails on the
// transform alone. The broken ones, "ab_d" and "ab-d", use characters that the web-safe base64
// alphabet has and the standard one lacks.
kx::Var Bundle(const char* id, const std::string& transform = Transform(2)) {
  return Dict({{"proto", kx::Var(ElementText())}, {"transform", kx::Var(transform)},
               {"id", kx::Var(id)}});
}

std::string CommandBytes() {
  proto::Command command;
  command.mutable_viewport()->set_width(10);
  return command.SerializeAsString();
}

// The three values are Vars rather than numbers so that rows can send strings, bools, NaN or
// values out of range.
kx::Var Brush(kx::Var brush, kx::Var rgba, kx::Var width) {
  return Dict({{"brush", brush}, {"rgba", rgba}, {"stroke_width", width}});
}

// The buffer length is given apart from the sides, so a row can make the buffer too short, exact
// or too long for the image. The fill byte is what the recorder reports as "first=0x7F", which
// shows that the pixels could be read.
kx::Var Image(kx::Var width, kx::Var height, size_t bytes, kx::Var asset = kx::Var(0)) {
  return Dict({{"uri", kx::Var("sheet.png")},
               {"imageData", Buffer(std::string(bytes, '\x7f'))},
               {"width", width},
               {"height", height},
               {"assetType", asset}});
}

// One message and its full expected effect. An empty `calls` is a real expectation: nothing was
// applied and no reply was posted.
struct Row {
  const char* what;
  kx::Var message;
  Strings calls;   // in order, posted replies as "Post(...)"
  Strings errors;  // ERROR and WARNING records, in order
};

// The target and the log capture are made anew for each row, so no row sees state or records left
// by an earlier one. The capture must exist before the message is handled. EXPECT rather than
// ASSERT lets the remaining rows run after a mismatch.
void RunRows(const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    RecordingPageTarget target;
    LogCapture log;
    HandlePageMessage(row.message, &target);
    EXPECT_EQ(target.log, row.calls) << row.what;
    Strings errors = log.Messages(orel::base::kError);
    // Warnings are appended after all errors, so a row that expects both lists its errors first,
    // whatever order they were logged in.
    for (const std::string& w : log.Messages(orel::base::kWarning)) errors.push_back(w);
    EXPECT_EQ(errors, row.errors) << row.what;
  }
}

// The rows follow the checks from the outside in: the message is an array, its first element is a
// string, the name is known exactly including case, and then the parameter suits the name. For
// handleCommand a null parameter is dropped silently, while a missing one is undefined and is
// logged. An empty buffer is accepted because zero bytes parse as a message with no fields set.
TEST(PageMessagesTest, EnvelopeAndSimpleRows) {
  const kx::Var dict = Dict({{"a", kx::Var(1)}});
  RunRows({
      {"a string", kx::Var("clear"), {}, {"Unexpected argument for HandleMessage: Var<'clear'>"}},
      {"a dictionary", dict, {}, {"Unexpected argument for HandleMessage: Var(DICTIONARY)"}},
      {"a number", kx::Var(7), {}, {"Unexpected argument for HandleMessage: Var(7)"}},
      {"empty array", Array({}), {}, {"Message name not a string: Var(UNDEFINED)"}},
      {"number as name", Array({kx::Var(3.5)}), {}, {"Message name not a string: Var(3.500000)"}},
      {"unknown name", Array({kx::Var("explode")}), {}, {"Message is not valid: Var<'explode'>"}},
      {"name case matters", Array({kx::Var("Clear")}), {}, {"Message is not valid: Var<'Clear'>"}},
      {"clear with no parameter", Array({kx::Var("clear")}), {"Clear"}, {}},
      {"extra elements ignored", Array({kx::Var("clear"), kx::Var(), kx::Var(1)}), {"Clear"}, {}},
      {"removeAll", Array({kx::Var("removeAll")}), {"RemoveAll"}, {}},
      {"fullscreen", Array({kx::Var("fullscreen")}), {"SetFullscreen(1)"}, {}},
      {"removeElement", Message("removeElement", kx::Var("ab-12")), {"RemoveElements(ab-12)"}, {}},
      {"removeElement number", Message("removeElement", kx::Var(4)), {},
       {"removeElement UUID not valid string: Var(4)"}},
      {"handleCommand null", Message("handleCommand", kx::Var(kx::Var::Null())), {}, {}},
      {"handleCommand string", Message("handleCommand", kx::Var("CAE=")), {},
       {"Binary param is not valid: Var<'CAE='>"}},
      {"handleCommand missing", Array({kx::Var("handleCommand")}), {},
       {"Binary param is not valid: Var(UNDEFINED)"}},
      {"handleCommand bytes", Message("handleCommand", Buffer(CommandBytes())),
       {"HandleCommand(" + std::to_string(CommandBytes().size()) + " bytes)"}, {}},
      {"handleCommand empty buffer", Message("handleCommand", Buffer("")),
       {"HandleCommand(0 bytes)"}, {}},
      {"handleCommand garbage", Message("handleCommand", Buffer("\xff\xff\xff")), {},
       {"Unable to parse command proto: Var(ARRAY_BUFFER)"}},
  });
}

// The target is always the top unless the name ends in exactly "Below"; another suffix still adds
// the element but ignores below_uuid. For "Below" the key must sit beside the bundle, not inside
// it. A transform that cannot be decoded logs twice, first from the decoder and then from the code
// that asked for it, and the element is not added.
TEST(PageMessagesTest, AddElementRows) {
  const kx::Var bundle = Bundle("u-1");
  RunRows({
      {"on top", Message("addElementToEngine", Dict({{"bundle", bundle}})),
       {"AddElement(u-1, below=)"}, {}},
      {"below", Message("addElementToEngineBelow",
                        Dict({{"bundle", bundle}, {"below_uuid", kx::Var("u-0")}})),
       {"AddElement(u-1, below=u-0)"}, {}},
      {"other suffix adds on top",
       Message("addElementToEngineLater", Dict({{"bundle", bundle}, {"below_uuid", kx::Var("x")}})),
       {"AddElement(u-1, below=)"}, {}},
      {"below without below_uuid", Message("addElementToEngineBelow", Dict({{"bundle", bundle}})),
       {}, {"addElementToEngine dict missing keys or wrong type: Var(DICTIONARY)"}},
      {"below_uuid inside the bundle does not count",
       Message("addElementToEngineBelow",
               Dict({{"bundle", Dict({{"proto", kx::Var(ElementText())},
                                      {"transform", kx::Var("")},
                                      {"id", kx::Var("u")},
                                      {"below_uuid", kx::Var("x")}})}})),
       {}, {"addElementToEngine dict missing keys or wrong type: Var(DICTIONARY)"}},
      {"no bundle", Message("addElementToEngine", Dict({})), {},
       {"addElementToEngine dict missing keys or wrong type: Var(DICTIONARY)"}},
      {"bundle not a dictionary", Message("addElementToEngine", Dict({{"bundle", kx::Var("x")}})),
       {}, {"addElementToEngine dict missing keys or wrong type: Var(DICTIONARY)"}},
      {"id not a string",
       Message("addElementToEngine",
               Dict({{"bundle", Dict({{"proto", kx::Var("")}, {"transform", kx::Var("")},
                                      {"id", kx::Var(5)}})}})),
       {}, {"addElementToEngine dict missing keys or wrong type: Var(DICTIONARY)"}},
      {"parameter not a dictionary", Message("addElementToEngine", kx::Var("x")), {},
       {"addElementToEngine dict missing keys or wrong type: Var<'x'>"}},
      {"bad transform", Message("addElementToEngine", Dict({{"bundle", Bundle("u", "ab_d")}})), {},
       {"could not Base64Unescape encoded proto", "bad encoded transform"}},
  });
}

// All pairs are checked before the document hears of any: one bad transform, even the last of
// three, means no ApplyMutation at all. Two empty lists are a valid request and produce an empty
// mutation. Lists of different length are refused as a malformed dictionary, whichever one is
// longer.
TEST(PageMessagesTest, SetElementTransformsIsAllOrNothing) {
  const kx::Var t1 = kx::Var(Transform(1)), t2 = kx::Var(Transform(2)), t3 = kx::Var(Transform(3));
  const char* const kError = "setElementTransforms dict missing keys or wrong type: Var(DICTIONARY)";
  // Always sets both keys, so the row with missing transforms builds its dictionary by hand.
  const auto msg = [](kx::Var uuids, kx::Var transforms) {
    return Message("setElementTransforms",
                   Dict({{"uuids", uuids}, {"encoded_transforms", transforms}}));
  };
  RunRows({
      {"three pairs", msg(Array({kx::Var("a"), kx::Var("b"), kx::Var("c")}), Array({t1, t2, t3})),
       {"ApplyMutation(a:1, b:2, c:3)"}, {}},
      {"empty lists still go to the document", msg(Array({}), Array({})), {"ApplyMutation()"}, {}},
      {"third transform bad", msg(Array({kx::Var("a"), kx::Var("b"), kx::Var("c")}),
                                  Array({t1, t2, kx::Var("%%")})),
       {}, {"could not Base64Unescape encoded proto", "bad encoded transform"}},
      {"a transform that is not finite", msg(Array({kx::Var("a"), kx::Var("b")}),
                                             Array({t1, kx::Var(Transform(NAN))})),
       {}, {"Rejecting transform with a value that is not finite."}},
      {"a transform that cannot be inverted",
       msg(Array({kx::Var("a")}), Array({kx::Var(Scaled(0))})), {},
       {"Rejecting non-invertible transform matrix."}},
      // Finite scales whose determinant is not: stored, the scene could not place by it.
      {"scales of 2e19", msg(Array({kx::Var("a"), kx::Var("b")}), Array({t1, kx::Var(Scaled2(2e19f))})),
       {}, {"Rejecting transform with a value that is not finite."}},
      {"fewer transforms than uuids", msg(Array({kx::Var("a"), kx::Var("b")}), Array({t1})), {},
       {kError}},
      {"more transforms than uuids", msg(Array({kx::Var("a")}), Array({t1, t2})), {}, {kError}},
      {"a transform that is no string", msg(Array({kx::Var("a")}), Array({kx::Var(1)})), {},
       {kError}},
      {"a uuid that is no string", msg(Array({kx::Var(9)}), Array({t1})), {}, {kError}},
      {"uuids not an array", msg(kx::Var("a"), Array({t1})), {}, {kError}},
      {"transforms missing", Message("setElementTransforms", Dict({{"uuids", Array({})}})), {},
       {kError}},
  });
}

// Shows which bad numbers drop the message and which do not. A bad brush or colour stops
// everything, while a numeric width that is out of range is logged and still passed on. Fractions
// are cut, so brush 3.9 becomes 3. Colours go through 64 bits and keep the low 32: 4278190335 is
// 0xFF0000FF, too large for int32 and therefore sent as a double, and -1 becomes 0xFFFFFFFF. Brush
// 3e9 fails the int32 range, whereas 99 converts but is no known brush type.
TEST(PageMessagesTest, UpdateBrushChecksNumbersBeforeConverting) {
  const char* const kError = "updateBrush dict missing keys or wrong type: Var(DICTIONARY)";
  const double kNaN = std::numeric_limits<double>::quiet_NaN();
  const double kInf = std::numeric_limits<double>::infinity();
  RunRows({
      {"plain", Message("updateBrush", Brush(kx::Var(1), kx::Var(0x11223344), kx::Var(2.0))),
       {"SetToolParams(tool=1 rgba=0x11223344 brush=1 width=2 units=4 flag=1)"}, {}},
      {"colour of 2^31 and more as double",
       Message("updateBrush", Brush(kx::Var(3.9), kx::Var(4278190335.0), kx::Var(0.5))),
       {"SetToolParams(tool=1 rgba=0xFF0000FF brush=3 width=0.5 units=4 flag=1)"}, {}},
      {"negative colour keeps its low bits",
       Message("updateBrush", Brush(kx::Var(2), kx::Var(-1), kx::Var(1.0))),
       {"SetToolParams(tool=1 rgba=0xFFFFFFFF brush=2 width=1 units=4 flag=1)"}, {}},
      {"not a dictionary", Message("updateBrush", Array({})), {},
       {"Expected dictionary for updateBrush, got: Var(ARRAY)"}},
      {"brush missing", Message("updateBrush", Dict({{"rgba", kx::Var(1)},
                                                     {"stroke_width", kx::Var(1)}})),
       {}, {kError}},
      {"brush a string", Message("updateBrush", Brush(kx::Var("1"), kx::Var(1), kx::Var(1))), {},
       {kError}},
      {"width a bool", Message("updateBrush", Brush(kx::Var(1), kx::Var(1), kx::Var(true))), {},
       {kError}},
      {"brush NaN", Message("updateBrush", Brush(kx::Var(kNaN), kx::Var(1), kx::Var(1))), {},
       {"updateBrush \"brush\" nan is not a brush type: expected an integer from 1 to 11 (0: "
        "none)"}},
      {"brush beyond int32", Message("updateBrush", Brush(kx::Var(3e9), kx::Var(1), kx::Var(1))),
       {},
       {"updateBrush \"brush\" 3e+09 is not a brush type: expected an integer from 1 to 11 (0: "
        "none)"}},
      {"brush the schema does not know",
       Message("updateBrush", Brush(kx::Var(99), kx::Var(1), kx::Var(1))), {},
       {"updateBrush \"brush\" 99 is not a brush type: expected an integer from 1 to 11 (0: "
        "none)"}},
      {"rgba infinite", Message("updateBrush", Brush(kx::Var(1), kx::Var(kInf), kx::Var(1))), {},
       {"updateBrush \"rgba\" inf is out of range: expected a colour 0xRRGGBBAA (0 to "
        "4294967295)"}},
      {"rgba beyond int64", Message("updateBrush", Brush(kx::Var(1), kx::Var(1e19), kx::Var(1))),
       {},
       {"updateBrush \"rgba\" 1e+19 is out of range: expected a colour 0xRRGGBBAA (0 to "
        "4294967295)"}},
      // A width beyond what a float holds is named as sent; the engine gets an infinity
      // and refuses it (the tool and colour still change, as for any refused width).
      {"width beyond a float",
       Message("updateBrush", Brush(kx::Var(1), kx::Var(255), kx::Var(1e308))),
       {"SetToolParams(tool=1 rgba=0x000000FF brush=1 width=inf units=4 flag=1)"},
       {"updateBrush \"stroke_width\" 1e+308 is out of range: expected 0 to 1"}},
      {"width NaN", Message("updateBrush", Brush(kx::Var(1), kx::Var(255), kx::Var(kNaN))),
       {"SetToolParams(tool=1 rgba=0x000000FF brush=1 width=nan units=4 flag=1)"},
       {"updateBrush \"stroke_width\" nan is out of range: expected 0 to 1"}},
  });
}

// Pins the boundary: 0.53 itself still gets the LSTM predictor and 0.5300001 does not. The two
// remain distinct as floats, which are about 6e-8 apart in that range. Negative widths fall on the
// narrow side. NaN compares false with every number and is expected on the wide side.
TEST(PageMessagesTest, UpdateBrushChoosesThePredictorByWidth) {
  struct Case {
    double width;
    bool lstm;
  };
  const Case cases[] = {{0.53, true},       {0.5300001, false}, {0.1, true},
                        {-4.0, true},       {3.0, false},       {std::nan(""), false}};
  for (const Case& c : cases) {
    RecordingPageTarget target;
    // The target starts on the predictor that the case does not expect, so the check passes only
    // if the message really switches it.
    target.predictor.UseLSTMPredictor();
    if (c.lstm) target.predictor.UseRepeatPredictor();
    HandlePageMessage(Message("updateBrush", Brush(kx::Var(1), kx::Var(1), kx::Var(c.width))),
                      &target);
    // The casts give both branches the same base pointer type; the two predictors are different
    // classes and the conditional operator needs a common one.
    const input::InputPredictor* expected = c.lstm
        ? static_cast<const input::InputPredictor*>(&target.predictor.lstm_predictor())
        : static_cast<const input::InputPredictor*>(&target.predictor.repeat_predictor());
    EXPECT_EQ(target.predictor.active(), expected) << c.width;
    // A single recorded call is expected, the tool parameters; the predictor change is visible
    // only through active().
    ASSERT_EQ(target.log.size(), 1u) << c.width;
  }
}

// Calls ApplyBrushUpdate directly, without a page message. Presence is checked rather than values,
// because an absent submessage and one holding defaults read the same through their getters.
TEST(PageMessagesTest, ApplyBrushUpdateLeavesPusherAndAnimationAbsent) {
  RecordingPageTarget target;
  ApplyBrushUpdate(&target, proto::ToolParams::CHISEL_BRUSH, 0x01020304u, 1.5f,
                   proto::LineSize::PERCENT_WORLD, true);
  const proto::ToolParams& params = target.last_tool_params;
  EXPECT_EQ(params.tool(), proto::ToolParams::LINE);
  EXPECT_EQ(params.brush_type(), proto::ToolParams::CHISEL_BRUSH);
  EXPECT_TRUE(params.has_line_size());
  EXPECT_FALSE(params.has_pusher_params());
  EXPECT_FALSE(params.has_linear_path_animation());
}

TEST(PageMessagesTest, AddImageDataRefusesBuffersTooShortForTheImage) {
  const char* const kError = "addImageData dict missing keys or wrong type: Var(DICTIONARY)";
  const double kNaN = std::numeric_limits<double>::quiet_NaN();
  RunRows({
      {"exact", Message("addImageData", Image(kx::Var(3), kx::Var(2), 24)),
       {"AddImageData(uri=sheet.png asset=0 3x2, 24 bytes, first=0x7F)"}, {}},
      {"longer buffer", Message("addImageData", Image(kx::Var(2.7), kx::Var(1), 9, kx::Var(3))),
       {"AddImageData(uri=sheet.png asset=3 2x1, 9 bytes, first=0x7F)"}, {}},
      {"one byte short", Message("addImageData", Image(kx::Var(3), kx::Var(2), 23)), {}, {kError}},
      {"zero width", Message("addImageData", Image(kx::Var(0), kx::Var(2), 24)), {}, {kError}},
      {"negative height", Message("addImageData", Image(kx::Var(3), kx::Var(-2), 24)), {},
       {kError}},
      {"product beyond 32 bits",
       Message("addImageData", Image(kx::Var(65536), kx::Var(16384), 16)), {}, {kError}},
      {"NaN width", Message("addImageData", Image(kx::Var(kNaN), kx::Var(1), 16)), {}, {kError}},
      {"width beyond int32", Message("addImageData", Image(kx::Var(1e10), kx::Var(1), 16)), {},
       {kError}},
      {"unknown asset type", Message("addImageData", Image(kx::Var(1), kx::Var(1), 4, kx::Var(4))),
       {}, {kError}},
      {"imageData not a buffer",
       Message("addImageData", Dict({{"uri", kx::Var("u")}, {"imageData", kx::Var("AAAA")},
                                     {"width", kx::Var(1)}, {"height", kx::Var(1)},
                                     {"assetType", kx::Var(0)}})),
       {}, {kError}},
      {"not a dictionary", Message("addImageData", kx::Var(kx::Var::Null())), {},
       {"Expected dictionary for addImageData, got: Var(NULL)"}},
  });
}

// The mapping must end with the handling of the message, because the engine may use the bitmap
// only during the call.
TEST(PageMessagesTest, AddImageDataReleasesTheMapping) {
  RecordingPageTarget target;
  // Keeping the Var lets the test reach the same buffer again afterwards and read its map count.
  const kx::Var image = Image(kx::Var(1), kx::Var(1), 4);
  HandlePageMessage(Message("addImageData", image), &target);
  // Without a delivered image, a map count of zero would prove nothing.
  ASSERT_EQ(target.log.size(), 1u);
  EXPECT_EQ(kx::VarArrayBuffer(kx::VarDictionary(image).Get("imageData")).map_count(), 0);
}

// The rate is set before the frame is drawn, and both happen only for an idle target. A target
// already at 30 is left alone: it is neither raised to 60 nor given an extra frame.
TEST(PageMessagesTest, PokeStartsFramesOnlyWhenNoneAreWanted) {
  RecordingPageTarget idle;
  HandlePageMessage(Array({kx::Var("poke")}), &idle);
  EXPECT_EQ(idle.log, (Strings{"set_target_fps(60)", "DrawFrame"}));
  RecordingPageTarget running;
  running.fps = 30;
  HandlePageMessage(Array({kx::Var("poke")}), &running);
  EXPECT_TRUE(running.log.empty());
  EXPECT_EQ(running.fps, 30);
}

// The reply must carry the document's snapshot byte for byte. The made-up fingerprint 77 would
// change if the handler recomputed it on the way out. The event type is expected as the first key.
TEST(PageMessagesTest, GetSnapshotRepliesWithTheExactSerialization) {
  RecordingPageTarget target;
  target.snapshot.add_alive_elements()->set_uuid("a");
  target.snapshot.set_fingerprint(77);
  HandlePageMessage(Array({kx::Var("getSnapshot")}), &target);
  EXPECT_EQ(target.log, (Strings{"GetSnapshot", "Post(snapshot_gotten)"}));
  ASSERT_EQ(target.posted.size(), 1u);
  const kx::VarDictionary reply(target.posted[0]);
  EXPECT_EQ(reply.GetKeys().Get(0).AsString(), "event_type");
  EXPECT_EQ(BufferBytes(reply.Get("snapshot")), target.snapshot.SerializeAsString());
}

// Clear is recorded only once the bytes have parsed, so a bad message leaves the current scene as
// it was. An empty buffer is not bad input: it parses as a snapshot without elements, so the scene
// is cleared and an empty document loaded.
TEST(PageMessagesTest, LoadFromSnapshotParsesBeforeClearing) {
  proto::Snapshot snapshot;
  snapshot.add_alive_elements()->set_uuid("a");
  snapshot.add_alive_elements()->set_uuid("b");
  RunRows({
      {"good bytes", Message("loadFromSnapshot", Buffer(snapshot.SerializeAsString())),
       {"Clear", "LoadDocumentFromSnapshot(2 alive)"}, {}},
      {"empty buffer is an empty snapshot", Message("loadFromSnapshot", Buffer("")),
       {"Clear", "LoadDocumentFromSnapshot(0 alive)"}, {}},
      {"unparsable bytes keep the scene", Message("loadFromSnapshot", Buffer("\x0a\xff")), {},
       {"Unable to parse snapshot."}},
      {"not a byte buffer keeps the scene", Message("loadFromSnapshot", kx::Var("abc")), {},
       {"Unable to parse snapshot."}},
      {"no parameter", Array({kx::Var("loadFromSnapshot")}), {}, {"Unable to parse snapshot."}},
  });
}

// The conversion only answers the page; the single recorded call is the reply, so neither the
// scene nor the document is touched. Element order follows the array, which the second element's
// uuid and tx confirm.
TEST(PageMessagesTest, ConvertZarnElementsBuildsALiveSnapshotWithFingerprint) {
  RecordingPageTarget target;
  HandlePageMessage(Message("convertZarnElements", Array({Bundle("a", Transform(1)),
                                                           Bundle("b", Transform(2))})),
                    &target);
  ASSERT_EQ(target.log, (Strings{"Post(zarn_elements_converted)"}));
  proto::Snapshot snapshot;
  ASSERT_TRUE(snapshot.ParseFromString(BufferBytes(kx::VarDictionary(target.posted[0]).Get("snapshot"))));
  ASSERT_EQ(snapshot.alive_elements_size(), 2);
  EXPECT_EQ(snapshot.alive_elements(1).uuid(), "b");
  EXPECT_EQ(snapshot.alive_elements(1).transform().tx(), 2.0f);
  // The expected fingerprint is computed from the parsed reply, so the stored value has to match
  // the elements the page actually receives.
  EXPECT_EQ(snapshot.fingerprint(), GetFingerprint(snapshot));
  // Sizes cannot be negative, so a sum of zero means each of these lists is empty.
  EXPECT_EQ(snapshot.dead_elements_size() + snapshot.undo_actions_size() +
                snapshot.element_state_index_size(), 0);
  EXPECT_FALSE(snapshot.has_page_properties());

  // An empty array is a valid request: it still gets a reply, holding a snapshot without elements.
  RecordingPageTarget empty;
  HandlePageMessage(Message("convertZarnElements", Array({})), &empty);
  ASSERT_EQ(empty.posted.size(), 1u);
  proto::Snapshot none;
  ASSERT_TRUE(none.ParseFromString(BufferBytes(kx::VarDictionary(empty.posted[0]).Get("snapshot"))));
  EXPECT_EQ(none.alive_elements_size(), 0);
  // Presence is tested apart from the value, because an unset fingerprint reads as its default and
  // could match by chance.
  EXPECT_TRUE(none.has_fingerprint());
  EXPECT_EQ(none.fingerprint(), GetFingerprint(proto::Snapshot()));
}

// Unlike the snapshot queries below, a failed conversion posts nothing, so the log is the only
// trace. One bad element refuses the whole array, and the message then names the parameter, hence
// Var(ARRAY) and not the element. An undecodable transform logs three records, from the decoder
// outward to the request.
TEST(PageMessagesTest, ConvertZarnElementsFailuresPostNoReply) {
  const char* const kError = "convertZarnElements dict missing keys or wrong type: Var(ARRAY)";
  RunRows({
      {"second lacks id", Message("convertZarnElements",
                                  Array({Bundle("a"), Dict({{"proto", kx::Var("")},
                                                            {"transform", kx::Var("")}})})),
       {}, {kError}},
      {"an element not a dictionary", Message("convertZarnElements", Array({kx::Var(1)})), {},
       {kError}},
      {"undecodable element", Message("convertZarnElements", Array({Bundle("a", "ab-d")})), {},
       {"could not Base64Unescape encoded proto", "bad encoded transform",
        "convertZarnElements cannot convert elements"}},
      {"parameter not an array", Message("convertZarnElements", kx::Var("x")), {},
       {"convertZarnElements dict missing keys or wrong type: Var<'x'>"}},
  });
}

// The page gets exactly one reply to each query, whatever goes wrong. Failure is told by the
// missing payload: the reply then holds event_type alone. When the bytes do not parse, the
// target's operation is not called, so only the post is recorded.
TEST(PageMessagesTest, SnapshotQueriesAlwaysReply) {
  const std::string snapshot_bytes = [] {
    proto::Snapshot s;
    s.add_alive_elements()->set_uuid("a");
    return s.SerializeAsString();
  }();
  struct Case {
    const char* what;
    const char* name;
    kx::Var param;
    // Sets the result of both extraction and clearing; the has-pending cases do not depend on it.
    bool operation_ok;
    Strings calls;
    // Expected reply keys in the order GetKeys returns them.
    Strings keys;
    Strings errors;
  };
  const std::vector<Case> cases = {
      {"has pending", "snapshotHasPendingMutations", Buffer(snapshot_bytes), true,
       {"HasPendingMutations", "Post(snapshot_has_pending_mutations)"},
       {"event_type", "has_mutations"}, {}},
      {"has pending, unparsable", "snapshotHasPendingMutations", Buffer("\xff"), true,
       {"Post(snapshot_has_pending_mutations)"}, {"event_type"}, {"Unable to parse snapshot."}},
      {"has pending, not a buffer", "snapshotHasPendingMutations", kx::Var(3), true,
       {"Post(snapshot_has_pending_mutations)"}, {"event_type"}, {"Unable to parse snapshot."}},
      {"extract", "extractMutationPacket", Buffer(snapshot_bytes), true,
       {"ExtractMutationPacket", "Post(extracted_mutation_packet)"},
       {"event_type", "extraction_packet"}, {}},
      {"extract fails", "extractMutationPacket", Buffer(snapshot_bytes), false,
       {"ExtractMutationPacket", "Post(extracted_mutation_packet)"}, {"event_type"},
       {"Unable to extract mutation packet."}},
      {"clear", "clearPendingMutations", Buffer(snapshot_bytes), true,
       {"ClearPendingMutations", "Post(cleared_pending_mutations)"}, {"event_type", "snapshot"},
       {}},
      {"clear fails", "clearPendingMutations", Buffer(snapshot_bytes), false,
       {"ClearPendingMutations", "Post(cleared_pending_mutations)"}, {"event_type"},
       {"Unable to clear pending mutations."}},
      {"clear, unparsable", "clearPendingMutations", Buffer("\x0a"), true,
       {"Post(cleared_pending_mutations)"}, {"event_type"}, {"Unable to parse snapshot."}},
  };
  for (const Case& c : cases) {
    RecordingPageTarget target;
    // Set to true so that the value in the reply can be told from a default false.
    target.has_pending = true;
    target.extract_ok = target.clear_ok = c.operation_ok;
    target.packet.add_element_bundles()->set_uuid("p");
    target.cleared.set_fingerprint(5);
    LogCapture log;
    HandlePageMessage(Message(c.name, c.param), &target);
    EXPECT_EQ(target.log, c.calls) << c.what;
    EXPECT_EQ(log.Messages(orel::base::kError), c.errors) << c.what;
    // ASSERT leaves the whole test here, since the code below reads posted[0].
    ASSERT_EQ(target.posted.size(), 1u) << c.what;
    const kx::VarDictionary reply(target.posted[0]);
    Strings keys;
    for (uint32_t i = 0; i < reply.GetKeys().GetLength(); ++i) {
      keys.push_back(reply.GetKeys().Get(i).AsString());
    }
    // This comparison decides which payload must be there. The HasKey checks below only guard the
    // reads, so a payload that is missing fails here and is not skipped unnoticed.
    EXPECT_EQ(keys, c.keys) << c.what;
    if (reply.HasKey("has_mutations")) {
      EXPECT_TRUE(reply.Get("has_mutations").AsBool());
    }
    if (reply.HasKey("extraction_packet")) {
      EXPECT_EQ(BufferBytes(reply.Get("extraction_packet")), target.packet.SerializeAsString());
    }
    if (reply.HasKey("snapshot")) {
      EXPECT_EQ(BufferBytes(reply.Get("snapshot")), target.cleared.SerializeAsString());
    }
  }
}

// The range applies to the value after truncation toward zero. So 2147483647.9 is accepted as
// 2147483647 and -2147483648.5 as the lowest int32, while 2147483648.0 is refused. Strings and
// bools are not numbers here, even "5" and true. The lowest value is written as -2147483647 - 1
// because 2147483648 on its own does not fit an int.
TEST(PageMessagesTest, NumbersFromThePageAreCheckedBeforeConversion) {
  struct Case {
    kx::Var value;
    bool int32_ok;
    int32_t as_int32;
  };
  const Case cases[] = {
      {kx::Var(7), true, 7},
      {kx::Var(-3.9), true, -3},
      {kx::Var(2147483647.9), true, 2147483647},
      {kx::Var(-2147483648.5), true, -2147483647 - 1},
      {kx::Var(2147483648.0), false, 0},
      {kx::Var(std::numeric_limits<double>::infinity()), false, 0},
      {kx::Var(std::numeric_limits<double>::quiet_NaN()), false, 0},
      {kx::Var("5"), false, 0},
      {kx::Var(true), false, 0},
  };
  for (const Case& c : cases) {
    int32_t out = 0;
    EXPECT_EQ(page_values::ToInt32(c.value, &out), c.int32_ok) << c.value.DebugString();
    // The output is compared only after success; nothing is expected of it when the conversion is
    // refused.
    if (c.int32_ok) {
      EXPECT_EQ(out, c.as_int32) << c.value.DebugString();
    }
  }
  int64_t wide = 0;
  EXPECT_TRUE(page_values::ToInt64(kx::Var(4294967295.0), &wide));
  EXPECT_EQ(wide, 4294967295LL);
  // As a double this is exactly 2^63, one more than the largest int64. That largest value has no
  // exact double and rounds up to 2^63, so a check that allowed equality with the rounded limit
  // would let this through.
  EXPECT_FALSE(page_values::ToInt64(kx::Var(9223372036854775808.0), &wide));
  // The lower end differs: -2^63 is exactly representable and is itself a valid int64, so it must
  // be accepted.
  EXPECT_TRUE(page_values::ToInt64(kx::Var(-9223372036854775808.0), &wide));
}

}  // namespace
}  // namespace corvane
