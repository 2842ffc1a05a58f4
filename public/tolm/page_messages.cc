/*
 * Turns messages from the page, each an array of a name and a parameter, into calls on a
 * PageMessageTarget. HandlePageMessage picks the handler by name; the handler checks the
 * parameter's types and numbers and decodes its byte buffers or zarn strings into protos before it
 * hands them to the target. A malformed parameter ends the message there, except that the snapshot
 * queries still post a reply without a result and a stroke width no float can hold is passed on as
 * NaN or an infinity. Replies are dictionaries with an "event_type", sent through the target's
 * PostMessage. No state is kept here between messages.
 */
#include "public/tolm/page_messages.h"

#include <cmath>
#include <limits>
#include <utility>

#include "engine/input/swappable_predictor.h"
#include "engine/scene/unsafe_scene_helper.h"
#include "engine/util/dbg/log.h"
#include "public/fingerprint/fingerprint.h"
#include "public/zarn/zarn.h"

namespace corvane {

namespace page_values {
namespace {

// The value of a page number truncated toward zero, when it is finite and its
// truncation lies in [lo, hi]; both bounds are exact in a double.
bool TruncatedInRange(const kx::Var& value, double lo, double hi, double* out) {
  // An int needs no truncation, but it still goes through the range test below.
  if (value.is_int()) {
    *out = value.AsInt();
  } else if (value.is_double()) {
    const double d = value.AsDouble();
    if (!std::isfinite(d)) return false;
    *out = std::trunc(d);
  } else {
    return false;
  }
  // The range applies to the truncated value: with the int32 bounds 2147483647.9 passes as
  // 2147483647, while 2147483648.0 is refused. *out may already be written when this returns
  // false, so callers pass a local and look at it only on success.
  return *out >= lo && *out <= hi;
}

}  // namespace

// Leaves *out untouched on failure. The range check has to come before the cast, because
// converting a double that int32_t cannot hold is undefined behaviour.
bool ToInt32(const kx::Var& value, int32_t* out) {
  double d;
  if (!TruncatedInRange(value, std::numeric_limits<int32_t>::min(),
                        std::numeric_limits<int32_t>::max(), &d)) {
    return false;
  }
  *out = static_cast<int32_t>(d);
  return true;
}

bool ToInt64(const kx::Var& value, int64_t* out) {
  // The largest double below 2^63; -2^63 itself is exact.
  double d;
  // The upper bound is 2^63 - 1024. Writing 2^63 - 1 as a double would round it up to 2^63, which
  // would then pass the check and overflow in the cast.
  if (!TruncatedInRange(value, -9223372036854775808.0, 9223372036854774784.0, &d)) return false;
  *out = static_cast<int64_t>(d);
  return true;
}

}  // namespace page_values

// ArrayBufferClientBitmap.

ArrayBufferClientBitmap::ArrayBufferClientBitmap(const kx::VarArrayBuffer& buffer,
                                                 int32_t width, int32_t height)
    : ClientBitmap(width, height, BITMAP_FORMAT_RGBA_8888), buffer_(buffer) {}

// Unmaps only if Map() ever gave a pointer, so a bitmap whose pixels were never asked for leaves
// the buffer alone.
ArrayBufferClientBitmap::~ArrayBufferClientBitmap() {
  if (mapped_ != nullptr) buffer_.Unmap();
}

// Maps on first use and keeps the pointer, so repeated calls share one mapping and the
// destructor's single Unmap balances it. A null result is not remembered as a failure: the next
// call tries again.
void* ArrayBufferClientBitmap::Map() const {
  if (mapped_ == nullptr) mapped_ = buffer_.Map();
  return mapped_;
}

const void* ArrayBufferClientBitmap::pixelData() const { return Map(); }

void* ArrayBufferClientBitmap::mutablePixelData() { return Map(); }

// This is the length of the whole buffer, which may be more than width x height x 4, since
// FitsImageBuffer asks only for enough bytes. It needs no mapping.
size_t ArrayBufferClientBitmap::pixelDataSize() const { return buffer_.ByteLength(); }

// Says whether the buffer holds at least width x height pixels of 4 bytes: 2x2 needs 16, so 16 or
// 20 bytes pass and 15 do not. Zero and negative sizes are refused first, as a negative one would
// turn into a huge unsigned number.
bool ArrayBufferClientBitmap::FitsImageBuffer(int32_t width, int32_t height,
                                              uint64_t byte_length) {
  if (width <= 0 || height <= 0) return false;
  // Widening before the multiplication keeps the product exact: even two sizes of 2^31 - 1 need
  // 2^64 - 2^34 + 4 bytes, which still fits in 64 bits.
  const uint64_t needed = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4u;
  return needed <= byte_length;
}

// Builds a complete ToolParams each time instead of changing an earlier one, so the tool becomes
// LINE whatever was selected before. The brush must be a value the schema knows;
// UpdateBrushMessage checks that before it calls.
void ApplyBrushUpdate(PageMessageTarget* engine, const proto::ToolParams::BrushType& brush,
                      uint32_t rgba, float stroke_width, proto::LineSize::SizeUnits units,
                      bool flag) {
  proto::ToolParams params;
  params.set_tool(proto::ToolParams::LINE);
  params.set_rgba(rgba);
  params.set_brush_type(brush);
  proto::LineSize* size = params.mutable_line_size();
  size->set_stroke_width(stroke_width);
  size->set_units(units);
  size->set_large_size_range(flag);
  engine->SetToolParams(params);
}

namespace {

// Maps a page byte buffer for the length of one message.
class MappedBuffer {
 public:
  // Accepts any value, so that callers need no type check of their own: one that is not a byte
  // buffer is left unmapped, and Parse then returns false for it.
  explicit MappedBuffer(const kx::Var& var) : buffer_(var) {
    if (var.is_array_buffer()) data_ = buffer_.Map();
  }
  ~MappedBuffer() {
    if (data_ != nullptr) buffer_.Unmap();
  }
  // A copy would hold the same mapping and unmap it a second time.
  MappedBuffer(const MappedBuffer&) = delete;
  MappedBuffer& operator=(const MappedBuffer&) = delete;

  // Parses the whole buffer as `message`; false for a value that is not a byte buffer
  // or bytes that are not such a message.
  template <typename Message>
  bool Parse(Message* message) const {
    if (!buffer_.is_array_buffer()) return false;
    const uint32_t length = buffer_.ByteLength();
    // ParseFromArray takes its length as an int, so a longer buffer would turn into a negative
    // size in the cast below.
    if (length > static_cast<uint32_t>(std::numeric_limits<int>::max())) return false;
    // Zero bytes stand for a message with no field set. This comes before the test of data_, so
    // the result does not depend on what mapping an empty buffer returned.
    if (length == 0) {
      message->Clear();
      return true;
    }
    return data_ != nullptr && message->ParseFromArray(data_, static_cast<int>(length));
  }

 private:
  kx::VarArrayBuffer buffer_;
  void* data_ = nullptr;
};

// A byte buffer of the message's exact serialized size holding its serialization;
// undefined when it cannot be serialized.
template <typename Message>
kx::Var SerializedBuffer(const Message& message) {
  const size_t size = message.ByteSizeLong();
  // SerializeToArray also takes an int, and the buffer's constructor a uint32_t; the size must fit
  // both before either cast.
  if (size > static_cast<size_t>(std::numeric_limits<int>::max()) ||
      size > std::numeric_limits<uint32_t>::max()) {
    return kx::Var();
  }
  kx::VarArrayBuffer buffer(static_cast<uint32_t>(size));
  bool ok = true;
  // A message that serializes to nothing skips the mapping and gives a buffer of length 0, which
  // is not undefined, so the reply still carries its key.
  if (size > 0) {
    void* data = buffer.Map();
    ok = data != nullptr && message.SerializeToArray(data, static_cast<int>(size));
    buffer.Unmap();
  }
  return ok ? kx::Var(buffer) : kx::Var();
}

kx::VarDictionary Reply(const char* event_type) {
  kx::VarDictionary reply;
  reply.Set("event_type", event_type);
  return reply;
}

// The key is tested before its value is read, so a missing key and a value of the wrong type both
// come out as false. HasNumber works the same way.
bool HasString(const kx::VarDictionary& dict, const char* key) {
  return dict.HasKey(key) && dict.Get(key).is_string();
}

bool HasNumber(const kx::VarDictionary& dict, const char* key) {
  return dict.HasKey(key) && dict.Get(key).is_number();
}

// A dictionary with string "proto", "transform" and "id", in that order of checks.
bool IsZarnBundle(const kx::Var& value) {
  // The type test comes first because the value is read as a dictionary right after it.
  if (!value.is_dictionary()) return false;
  const kx::VarDictionary bundle(value);
  return HasString(bundle, "proto") && HasString(bundle, "transform") && HasString(bundle, "id");
}

// Needs a value that IsZarnBundle has accepted, since the three strings are read here without a
// check; both callers test that first. False means that the strings could not be decoded.
bool DecodeZarnBundle(const kx::Var& value, proto::ElementBundle* out) {
  const kx::VarDictionary bundle(value);
  return DecodeZarnElement(bundle.Get("id").AsString(), bundle.Get("proto").AsString(),
                           bundle.Get("transform").AsString(), out);
}

// A null parameter is dropped without a log line, while other values that are not byte buffers are
// logged as errors.
void HandleCommandMessage(const kx::Var& param, PageMessageTarget* target) {
  if (param.is_null()) return;
  if (!param.is_array_buffer()) {
    SLOG(kLogError, "Binary param is not valid: %s", param.DebugString().c_str());
    return;
  }
  proto::Command command;
  {
    // The inner scope unmaps the page's buffer before the command runs. The parsed command holds
    // its own data and does not need the bytes any more.
    MappedBuffer bytes(param);
    if (!bytes.Parse(&command)) {
      SLOG(kLogError, "Unable to parse command proto: %s", param.DebugString().c_str());
      return;
    }
  }
  target->HandleCommand(command);
}

// Serves both the plain form and the "Below" form, which is why it takes the name. The target is
// called only after the bundle has been decoded and, for the second form, "below_uuid" has been
// found to be a string.
void AddElementMessage(const std::string& name, const kx::Var& param,
                       PageMessageTarget* target) {
  const kx::VarDictionary dict(param);
  // The order matters: each test runs only if the one before it held, so "bundle" is looked up
  // only in a real dictionary that has it.
  if (!param.is_dictionary() || !dict.HasKey("bundle") || !IsZarnBundle(dict.Get("bundle"))) {
    SLOG(kLogError, "addElementToEngine dict missing keys or wrong type: %s",
         param.DebugString().c_str());
    return;
  }
  proto::ElementBundle bundle;
  if (!DecodeZarnBundle(dict.Get("bundle"), &bundle)) return;
  if (name == "addElementToEngineBelow") {
    if (!HasString(dict, "below_uuid")) {
      SLOG(kLogError, "addElementToEngine dict missing keys or wrong type: %s",
           param.DebugString().c_str());
      return;
    }
    target->AddElement(bundle, dict.Get("below_uuid").AsString());
    return;
  }
  // The plain form names no element to go below, so an empty id is passed.
  target->AddElement(bundle, std::string());
}

// Works in passes: check the shape of both lists, decode every pair into one mutation, check every
// matrix, then make a single ApplyMutation call. A failure in any pass returns before that call,
// so no part of the batch is applied.
void SetElementTransformsMessage(const kx::Var& param, PageMessageTarget* target) {
  const kx::VarDictionary dict(param);
  const auto refuse = [&param] {
    SLOG(kLogError, "setElementTransforms dict missing keys or wrong type: %s",
         param.DebugString().c_str());
  };
  if (!param.is_dictionary() || !dict.HasKey("uuids") || !dict.Get("uuids").is_array() ||
      !dict.HasKey("encoded_transforms") || !dict.Get("encoded_transforms").is_array()) {
    refuse();
    return;
  }
  // Both lists must pair up exactly, string for string: a short or untyped list would
  // otherwise reset transforms to the identity without a word.
  const kx::VarArray uuids(dict.Get("uuids"));
  const kx::VarArray transforms(dict.Get("encoded_transforms"));
  if (uuids.GetLength() != transforms.GetLength()) {
    refuse();
    return;
  }
  // All entries are checked before the first is decoded, since AsString below relies on both being
  // strings.
  for (uint32_t i = 0; i < uuids.GetLength(); ++i) {
    if (!uuids.Get(i).is_string() || !transforms.Get(i).is_string()) {
      refuse();
      return;
    }
  }
  proto::ElementMutation mutation;
  for (uint32_t i = 0; i < uuids.GetLength(); ++i) {
    if (!DecodeZarnTransform(uuids.Get(i).AsString(), transforms.Get(i).AsString(),
                             &mutation)) {
      return;  // all or nothing
    }
  }
  // The document stores what it is given: values that the scene would refuse (not
  // finite, not invertible) must not reach it, or the two would disagree.
  for (const proto::AffineTransform& transform : mutation.transforms()) {
    // The matrix itself is not used; only whether the transform can be read matters here.
    glm::mat4 matrix;
    if (!ReadElementTransform(transform, &matrix)) return;
  }
  // Two empty lists pass every check and arrive here as a mutation without transforms.
  target->ApplyMutation(mutation);
}

// Brush and colour must be valid or the message is dropped whole. The stroke width needs only to
// be a number: one that no float can hold is logged and still sent on.
void UpdateBrushMessage(const kx::Var& param, PageMessageTarget* target) {
  if (!param.is_dictionary()) {
    SLOG(kLogError, "Expected dictionary for updateBrush, got: %s", param.DebugString().c_str());
    return;
  }
  const kx::VarDictionary dict(param);
  int32_t brush = 0;
  int64_t rgba = 0;
  if (!HasNumber(dict, "brush") || !HasNumber(dict, "rgba") || !HasNumber(dict, "stroke_width")) {
    SLOG(kLogError, "updateBrush dict missing keys or wrong type: %s", param.DebugString().c_str());
    return;
  }
  // Numbers are checked finite and in range before they become integers; a brush type
  // the schema does not know would be refused by the message class itself.
  if (!page_values::ToInt32(dict.Get("brush"), &brush) ||
      !proto::ToolParams::BrushType_IsValid(brush)) {
    SLOG(kLogError, "updateBrush \"brush\" %g is not a brush type: expected an integer from 1 to 11 (0: none)",
         dict.Get("brush").AsDouble());
    return;
  }
  // The colour is read as 64 bits because an opaque red, 0xFF0000FF or 4278190335, is already
  // above the int32_t maximum of 2147483647.
  if (!page_values::ToInt64(dict.Get("rgba"), &rgba)) {
    SLOG(kLogError,
         "updateBrush \"rgba\" %g is out of range: expected a colour 0xRRGGBBAA (0 to "
         "4294967295)",
         dict.Get("rgba").AsDouble());
    return;
  }
  const double stroke_width = dict.Get("stroke_width").AsDouble();
  // The predictor is chosen from the width as the page sent it, before it is narrowed to a float.
  // It comes after the brush and colour checks, so a message refused by them leaves the predictor
  // as it was.
  input::SelectPredictorForStrokeWidth(target->InputPredictor(), stroke_width);
  // A width that is no number or that no float holds reaches the engine as NaN or an
  // infinity, which it refuses; the page hears of the value it sent.
  float width;
  // NaN needs its own test because comparing it with the float maximum gives false. The magnitude
  // test keeps the cast below defined, as a double beyond a float's range must not be converted.
  if (std::isnan(stroke_width) ||
      std::fabs(stroke_width) > std::numeric_limits<float>::max()) {
    SLOG(kLogError, "updateBrush \"stroke_width\" %g is out of range: expected 0 to 1",
         stroke_width);
    // The sign survives: 1e39 becomes plus infinity and -1e39 minus infinity.
    width = std::isnan(stroke_width) ? std::numeric_limits<float>::quiet_NaN()
            : stroke_width > 0       ? std::numeric_limits<float>::infinity()
                                     : -std::numeric_limits<float>::infinity();
  } else {
    width = static_cast<float>(stroke_width);
  }
  const auto brush_type = static_cast<proto::ToolParams::BrushType>(brush);
  // The casts keep the low 32 bits, so a colour sent as the signed number -16776961 and one sent
  // as 4278190335 both become 0xFF0000FF.
  ApplyBrushUpdate(target, brush_type, static_cast<uint32_t>(static_cast<uint64_t>(rgba)),
                   width, proto::LineSize::PERCENT_WORLD, true);
}

void RemoveElementMessage(const kx::Var& param, PageMessageTarget* target) {
  if (!param.is_string()) {
    SLOG(kLogError, "removeElement UUID not valid string: %s", param.DebugString().c_str());
    return;
  }
  // The target takes a list of ids; the page sends one id per message, so the list has a single
  // entry.
  target->RemoveElements({param.AsString()});
}

void AddImageDataMessage(const kx::Var& param, PageMessageTarget* target) {
  if (!param.is_dictionary()) {
    SLOG(kLogError, "Expected dictionary for addImageData, got: %s", param.DebugString().c_str());
    return;
  }
  const kx::VarDictionary dict(param);
  int32_t width = 0;
  int32_t height = 0;
  int32_t asset_type = 0;
  // Worked out first so that the condition below stops at !keys_ok, before any number or buffer is
  // read from a value of another type.
  const bool keys_ok = HasString(dict, "uri") && dict.HasKey("imageData") &&
                       dict.Get("imageData").is_array_buffer() && HasNumber(dict, "width") &&
                       HasNumber(dict, "height") && HasNumber(dict, "assetType");
  // The numbers must be integers in range, the asset type one the schema knows, and
  // the buffer must hold width x height RGBA pixels: the engine reads that many bytes.
  if (!keys_ok || !page_values::ToInt32(dict.Get("width"), &width) ||
      !page_values::ToInt32(dict.Get("height"), &height) ||
      !page_values::ToInt32(dict.Get("assetType"), &asset_type) ||
      !proto::ImageInfo::AssetType_IsValid(asset_type) ||
      !ArrayBufferClientBitmap::FitsImageBuffer(
          width, height, kx::VarArrayBuffer(dict.Get("imageData")).ByteLength())) {
    SLOG(kLogError, "addImageData dict missing keys or wrong type: %s",
         param.DebugString().c_str());
    return;
  }
  proto::ImageInfo info;
  info.set_uri(dict.Get("uri").AsString());
  info.set_asset_type(static_cast<proto::ImageInfo::AssetType>(asset_type));
  // The bitmap lives only until this function returns, and its destructor undoes any mapping it
  // made. A target that needs the pixels later must copy them during AddImageData.
  const ArrayBufferClientBitmap bitmap(kx::VarArrayBuffer(dict.Get("imageData")), width, height);
  target->AddImageData(info, bitmap);
}

// Wakes a target whose frame rate is 0 by setting it to 60 and drawing one frame at once. At any
// other rate, such as 30, the poke is only logged.
void PokeMessage(PageMessageTarget* target) {
  SLOG(kLogHost, "Poked");
  if (target->target_fps() == 0) {
    target->set_target_fps(60);
    target->DrawFrame();
  }
}

void GetSnapshotMessage(PageMessageTarget* target) {
  proto::Snapshot snapshot;
  target->GetSnapshot(&snapshot);
  kx::VarDictionary reply = Reply("snapshot_gotten");
  const kx::Var bytes = SerializedBuffer(snapshot);
  // If the snapshot cannot be serialized, the reply still goes out, without the "snapshot" key, so
  // the page gets an answer either way.
  if (!bytes.is_undefined()) reply.Set("snapshot", bytes);
  target->PostMessage(reply);
}

void LoadFromSnapshotMessage(const kx::Var& param, PageMessageTarget* target) {
  // The bytes are read first: a parameter that is not a snapshot leaves the scene and
  // the attached document as they are.
  proto::Snapshot snapshot;
  // The temporary MappedBuffer ends with this condition, so the page's buffer is unmapped before
  // the scene is touched. An empty buffer parses as an empty snapshot and does go on to clear the
  // scene.
  if (!MappedBuffer(param).Parse(&snapshot)) {
    SLOG(kLogError, "Unable to parse snapshot.");
    return;
  }
  // Clearing has to come first, or it would wipe out the document that was just loaded. It is
  // reached only with a parsed snapshot in hand.
  target->Clear();
  target->LoadDocumentFromSnapshot(std::move(snapshot));
}

// Builds a snapshot from the page's bundles and posts it back without changing the target's scene.
// One bad element ends the whole conversion, and then no reply is posted, unlike in
// SnapshotQueryMessage.
void ConvertZarnElementsMessage(const kx::Var& param, PageMessageTarget* target) {
  if (!param.is_array()) {
    SLOG(kLogError, "convertZarnElements dict missing keys or wrong type: %s",
         param.DebugString().c_str());
    return;
  }
  const kx::VarArray elements(param);
  proto::Snapshot snapshot;
  for (uint32_t i = 0; i < elements.GetLength(); ++i) {
    const kx::Var element = elements.Get(i);
    if (!IsZarnBundle(element)) {
      SLOG(kLogError, "convertZarnElements dict missing keys or wrong type: %s",
           param.DebugString().c_str());
      return;
    }
    // The new entry is added before decoding and filled in place. A failed decode leaves it
    // unfinished, but the return discards the whole snapshot with it.
    if (!DecodeZarnBundle(element, snapshot.add_alive_elements())) {
      SLOG(kLogError, "convertZarnElements cannot convert elements");
      return;
    }
  }
  // Taken once all the elements are in, while the fingerprint field itself is still unset; an
  // element added after this would not be covered by it.
  snapshot.set_fingerprint(GetFingerprint(snapshot));
  kx::VarDictionary reply = Reply("zarn_elements_converted");
  const kx::Var bytes = SerializedBuffer(snapshot);
  if (!bytes.is_undefined()) reply.Set("snapshot", bytes);
  target->PostMessage(reply);
}

// The values index kReplies in SnapshotQueryMessage, so the order here and the order there must
// change together.
enum class SnapshotQuery { kHasPending, kExtract, kClear };

// Answers the three queries that take a snapshot from the page. One reply is posted on every path,
// under the event type of the query; on failure it lacks the result key, which is how the page can
// tell.
void SnapshotQueryMessage(SnapshotQuery query, const kx::Var& param,
                          PageMessageTarget* target) {
  static const char* const kReplies[] = {"snapshot_has_pending_mutations",
                                         "extracted_mutation_packet",
                                         "cleared_pending_mutations"};
  kx::VarDictionary reply = Reply(kReplies[static_cast<int>(query)]);
  proto::Snapshot snapshot;
  // A parameter that is not a byte buffer fails here as well, while an empty buffer counts as an
  // empty snapshot and is put to the target.
  if (!MappedBuffer(param).Parse(&snapshot)) {
    SLOG(kLogError, "Unable to parse snapshot.");
  } else if (query == SnapshotQuery::kHasPending) {
    reply.Set("has_mutations", target->HasPendingMutations(snapshot));
  } else if (query == SnapshotQuery::kExtract) {
    proto::MutationPacket packet;
    // The packet is used only when the target reports success, so a partly filled one does not
    // reach the page.
    if (!target->ExtractMutationPacket(snapshot, &packet)) {
      SLOG(kLogError, "Unable to extract mutation packet.");
    } else {
      const kx::Var bytes = SerializedBuffer(packet);
      if (!bytes.is_undefined()) reply.Set("extraction_packet", bytes);
    }
  } else {
    proto::Snapshot cleared;
    if (!target->ClearPendingMutations(snapshot, &cleared)) {
      SLOG(kLogError, "Unable to clear pending mutations.");
    } else {
      const kx::Var bytes = SerializedBuffer(cleared);
      if (!bytes.is_undefined()) reply.Set("snapshot", bytes);
    }
  }
  target->PostMessage(reply);
}

}  // namespace

// Reads the message as [name, parameter] and runs at most one handler. Nothing is returned: a
// message that is not an array, has no string as its name or has an unknown name is logged and
// dropped.
void HandlePageMessage(const kx::Var& message, PageMessageTarget* target) {
  if (!message.is_array()) {
    SLOG(kLogWarning, "Unexpected argument for HandleMessage: %s",
         message.DebugString().c_str());
    return;
  }
  const kx::VarArray array(message);
  const kx::Var name_var = array.Get(0);
  const kx::Var param = array.Get(1);
  if (!name_var.is_string()) {
    SLOG(kLogWarning, "Message name not a string: %s", name_var.DebugString().c_str());
    return;
  }
  const std::string name = name_var.AsString();
  if (name == "handleCommand") {
    HandleCommandMessage(param, target);
  } else if (name.compare(0, 18, "addElementToEngine") == 0) {
    // The test compares the first 18 characters, the length of "addElementToEngine", so the
    // "Below" form lands here too; the name is passed on to tell them apart.
    AddElementMessage(name, param, target);
  } else if (name == "setElementTransforms") {
    SetElementTransformsMessage(param, target);
  } else if (name == "updateBrush") {
    UpdateBrushMessage(param, target);
  } else if (name == "clear") {
    // Messages such as this one ignore the parameter, so its type is not checked.
    target->Clear();
  } else if (name == "removeAll") {
    target->RemoveAll();
  } else if (name == "fullscreen") {
    target->SetFullscreen(true);
  } else if (name == "removeElement") {
    RemoveElementMessage(param, target);
  } else if (name == "addImageData") {
    AddImageDataMessage(param, target);
  } else if (name == "poke") {
    PokeMessage(target);
  } else if (name == "getSnapshot") {
    GetSnapshotMessage(target);
  } else if (name == "loadFromSnapshot") {
    LoadFromSnapshotMessage(param, target);
  } else if (name == "convertZarnElements") {
    ConvertZarnElementsMessage(param, target);
  } else if (name == "snapshotHasPendingMutations") {
    SnapshotQueryMessage(SnapshotQuery::kHasPending, param, target);
  } else if (name == "extractMutationPacket") {
    SnapshotQueryMessage(SnapshotQuery::kExtract, param, target);
  } else if (name == "clearPendingMutations") {
    SnapshotQueryMessage(SnapshotQuery::kClear, param, target);
  } else {
    // Names must match in case as well, so "Clear" ends up here and not at "clear".
    SLOG(kLogError, "Message is not valid: %s", name_var.DebugString().c_str());
  }
}

}  // namespace corvane
