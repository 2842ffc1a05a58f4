/*
 * Turns bytes into page messages and checks how the page-message handler treats them. One reader
 * consumes the bytes front to back and yields zeros once they run out, so short input still builds
 * a complete value. It draws loosely shaped values, and a second reader on top of it draws
 * messages that place or scale elements, mostly ones the caller already knows. The check sends a
 * loosely shaped value to a recording target that is reused between calls, then looks at buffer
 * map counts, the posted reply and the number of logged calls.
 */
#include "test_support/page_message_fuzz.h"

#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "absl/strings/escaping.h"
#include "proto/vengine.pb.h"
#include "public/tolm/page_messages.h"
#include "public/zarn/zarn.h"
#include "test_support/engine_fixture.h"
#include "test_support/recording_page_target.h"

namespace corvane {
namespace testing {
namespace {

// An input byte modulo the table size picks the entry, so adding or reordering names changes what
// saved inputs build. With 17 names, byte 18 gives index 1, "addElementToEngine".
const char* const kNames[] = {
    "handleCommand", "addElementToEngine", "addElementToEngineBelow", "setElementTransforms",
    "updateBrush", "clear", "removeAll", "fullscreen", "removeElement", "addImageData", "poke",
    "getSnapshot", "loadFromSnapshot", "convertZarnElements", "snapshotHasPendingMutations",
    "extractMutationPacket", "clearPendingMutations"};

const char* const kKeys[] = {"bundle", "proto", "transform", "id", "below_uuid", "uuids",
                             "encoded_transforms", "brush", "rgba", "stroke_width", "uri",
                             "imageData", "width", "height", "assetType"};

class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  std::string Bytes(size_t n) {
    // Clamping to what is left keeps pos_ at or below size_, so this subtraction can't wrap.
    n = std::min(n, size_ - pos_);
    std::string out(reinterpret_cast<const char*>(data_ + pos_), n);
    pos_ += n;
    return out;
  }
  template <typename T>
  T Number() {
    // Zeroed first because fewer than sizeof(T) bytes may remain. On a little-endian machine, a
    // final 01 02 read as int32_t gives 513.
    T value{};
    const std::string bytes = Bytes(sizeof(T));
    std::memcpy(&value, bytes.data(), bytes.size());
    return value;
  }

  // The first byte picks the kind, and depth bounds the recursion: at 0, arrays and dictionaries
  // come out empty. Exhausted input reads as kind 0, a default Var, so nested values end quickly
  // once the bytes are gone.
  kx::Var Value(int depth) {
    switch (Byte() % 11) {
      case 0:
        return kx::Var();
      case 1:
        return kx::Var(kx::Var::Null());
      case 2:
        return kx::Var((Byte() & 1) != 0);
      case 3:
        return kx::Var(Number<int32_t>());
      case 4:
        return kx::Var(Number<double>());
      case 5:
        return kx::Var(Bytes(Byte() % 48));
      case 6: {
        std::string text;
        absl::Base64Escape(Bytes(Byte() % 48), &text);
        return kx::Var(text);
      }
      case 7: {
        const std::string bytes = Bytes(Byte());
        kx::VarArrayBuffer buffer(static_cast<uint32_t>(bytes.size()));
        if (!bytes.empty()) {
          std::memcpy(buffer.Map(), bytes.data(), bytes.size());
          // Balances the Map above, so a count left over after handling comes from the handler.
          buffer.Unmap();
        }
        // Kept so that the map count can be checked after the message has been handled, however
        // deep the buffer sits in it.
        buffers_.push_back(buffer);
        return buffer;
      }
      case 8: {
        kx::VarArray array;
        if (depth > 0) {
          const uint32_t n = Byte() % 5;
          for (uint32_t i = 0; i < n; ++i) array.Set(i, Value(depth - 1));
        }
        return array;
      }
      case 9:
      // Two of the eleven kinds lead here, which makes dictionaries twice as likely as any other
      // kind.
      case 10: {
        kx::VarDictionary dict;
        if (depth > 0) {
          const uint32_t n = Byte() % 6;
          for (uint32_t i = 0; i < n; ++i) {
            const uint8_t k = Byte();
            // Bytes from 240 up make a raw key of 0 to 7 bytes: 240 gives an empty key, 243 one of
            // three bytes if that many are left.
            const std::string key = k < 240 ? kKeys[k % (sizeof(kKeys) / sizeof(kKeys[0]))]
                                            : Bytes(k % 8);
            dict.Set(key, Value(depth - 1));
          }
        }
        return dict;
      }
    }
    return kx::Var();
  }

  kx::Var Message() {
    // This one byte sets the whole form. From 240 up the message is any value, perhaps not even an
    // array; 220 to 239 give a raw name of up to 23 bytes; below 220 the name comes from the
    // table. Shapes 200 to 239 carry no parameter, so 205 gives "addElementToEngine" (205 % 17 =
    // 1) on its own.
    const uint8_t shape = Byte();
    if (shape >= 240) return Value(3);
    std::string name = shape < 220 ? kNames[shape % (sizeof(kNames) / sizeof(kNames[0]))]
                                   : Bytes(Byte() % 24);
    kx::VarArray message;
    message.Set(0, kx::Var(name));
    if ((shape & 0x80) == 0 || shape < 200) message.Set(1, Value(3));
    return message;
  }

  const std::vector<kx::VarArrayBuffer>& buffers() const { return buffers_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
  std::vector<kx::VarArrayBuffer> buffers_;
};

// The floats a placement is drawn from, most of them at the edge of what the scene can
// place.
const float kPlacementFloats[] = {
    0, 1, -1, 0.05f, 20, 30, 2, 0.5f, 1e17f, 1e18f, 2e19f, 1e20f, -1e18f, 1e-17f, 1e-20f,
    3e38f, -3e38f, 3.3e38f, std::numeric_limits<float>::max(),
    -std::numeric_limits<float>::max(), std::numeric_limits<float>::min(),
    std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::infinity(),
    -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(), 3.1415927f};

class PlacementReader {
 public:
  PlacementReader(const uint8_t* data, size_t size,
                  const std::vector<std::shared_ptr<const proto::ElementBundle>>& known)
      : reader_(data, size), known_(known) {}

  kx::Var Message() {
    const uint8_t kind = reader_.Byte();
    // The remainder picks the message, while case 2 also uses the top bit of the same byte. Kind 2
    // adds an element with no below_uuid; kind 128 has the same remainder and sets one.
    switch (kind % 7) {
      case 0: {
        proto::Command command;
        Mutation(command.mutable_element_mutation());
        return Command(command);
      }
      // Draws the same mutation as case 0 but sends it as two parallel arrays, where index i of
      // each belongs to one element.
      case 1: {
        proto::ElementMutation mutation;
        Mutation(&mutation);
        kx::VarArray uuids, transforms;
        for (int i = 0; i < mutation.uuids_size(); ++i) {
          uuids.Set(static_cast<uint32_t>(i), kx::Var(mutation.uuids(i)));
          transforms.Set(static_cast<uint32_t>(i),
                         kx::Var(EncodeProtoBase64(mutation.transforms(i))));
        }
        kx::VarDictionary param;
        param.Set("uuids", uuids);
        param.Set("encoded_transforms", transforms);
        return Named("setElementTransforms", param);
      }
      case 2: {
        proto::Command command;
        proto::AddElement* add = command.mutable_add_element();
        *add->mutable_bundle() = Bundle();
        if ((kind & 0x80) != 0) add->set_below_uuid(Uuid());
        return Command(command);
      }
      case 3:
      // Both kinds share the element, transform and id entries. Only kind 4 adds below_uuid and
      // uses the name that goes with it.
      case 4: {
        const proto::ElementBundle bundle = Bundle();
        kx::VarDictionary zarn;
        zarn.Set("proto", kx::Var(EncodeProtoBase64(bundle.element())));
        zarn.Set("transform", kx::Var(EncodeProtoBase64(bundle.transform())));
        zarn.Set("id", kx::Var(bundle.uuid()));
        kx::VarDictionary param;
        param.Set("bundle", zarn);
        if (kind % 7 == 4) param.Set("below_uuid", kx::Var(Uuid()));
        return Named(kind % 7 == 3 ? "addElementToEngine" : "addElementToEngineBelow", param);
      }
      case 5: {  // The stored transforms sent back, as they are.
        proto::Command command;
        // Sends one to three elements, and the same one may be drawn twice. With no known elements
        // the loop doesn't run and the command goes out without a mutation.
        for (int i = 1 + reader_.Byte() % 3; i > 0 && !known_.empty(); --i) {
          const proto::ElementBundle& bundle = *known_[reader_.Byte() % known_.size()];
          command.mutable_element_mutation()->add_uuids(bundle.uuid());
          *command.mutable_element_mutation()->add_transforms() = bundle.transform();
        }
        return Command(command);
      }
      default: {
        proto::Command command;
        proto::ElementAnimation* animation = command.mutable_element_animation();
        animation->set_uuid(Uuid());
        proto::ScaleAnimation* scale = animation->mutable_scale_animation();
        // Gives 0, 0.05, 0.1 or 0.15, so an animation without any duration is covered too.
        scale->set_duration(0.05 * (reader_.Byte() % 4));
        scale->set_scale_x(Float());
        scale->set_scale_y(Float());
        return Command(command);
      }
    }
  }

 private:
  float Float() {
    const uint8_t pick = reader_.Byte();
    constexpr size_t kCount = sizeof(kPlacementFloats) / sizeof(kPlacementFloats[0]);
    // Seven of eight byte values choose from the table: with its 26 entries, 30 gives index 4, the
    // value 20. The rest take four raw input bytes, which can form any float.
    if (pick < 224) return kPlacementFloats[pick % kCount];
    return reader_.Number<float>();
  }

  // Each field present or not, as the bytes say; the stored transform of a known
  // element is the start when the bytes ask for it.
  proto::AffineTransform Transform(const std::string& uuid) {
    // Bit 0x80 starts from the stored transform, and the low five bits each overwrite one field. A
    // uuid that matches no known element leaves the start empty.
    const uint8_t fields = reader_.Byte();
    proto::AffineTransform transform;
    if ((fields & 0x80) != 0) {
      for (const auto& bundle : known_) {
        if (bundle->uuid() == uuid) transform = bundle->transform();
      }
    }
    if ((fields & 0x01) != 0) transform.set_tx(Float());
    if ((fields & 0x02) != 0) transform.set_ty(Float());
    if ((fields & 0x04) != 0) transform.set_scale_x(Float());
    // Bit 0x20 copies scale_x for a uniform scale, so scale_x has to be set before this line.
    // Fields 0x2C draw one float and use it for both scales.
    if ((fields & 0x08) != 0) transform.set_scale_y((fields & 0x20) != 0 ? transform.scale_x()
                                                                        : Float());
    if ((fields & 0x10) != 0) transform.set_rotation(Float());
    return transform;
  }

  std::string Uuid() {
    const uint8_t pick = reader_.Byte();
    // Higher picks, or an empty list, give an id made from the byte itself: 0xE3 becomes
    // "f00d-e3". The same byte gives the same id, so a later message can name an element that an
    // earlier one added.
    if (pick < 224 && !known_.empty()) return known_[pick % known_.size()]->uuid();
    static const char kHex[] = "0123456789abcdef";
    return std::string("f00d-") + kHex[pick >> 4] + kHex[pick & 15];
  }

  void Mutation(proto::ElementMutation* mutation) {
    for (int i = 1 + reader_.Byte() % 3; i > 0; --i) {
      // Drawn before the transform, which may start from what is stored under this uuid.
      const std::string uuid = Uuid();
      mutation->add_uuids(uuid);
      *mutation->add_transforms() = Transform(uuid);
    }
  }

  // A new element: the element of a known one, or a square path about the origin.
  proto::ElementBundle Bundle() {
    const uint8_t pick = reader_.Byte();
    // May be the uuid of a known element, so an add can collide with one already in the document.
    const std::string uuid = Uuid();
    proto::ElementBundle bundle = SquareBundle(uuid, -8, -8, 0x2040A0FF);
    if (pick < 128 && !known_.empty()) {
      *bundle.mutable_element() = known_[pick % known_.size()]->element();
    }
    *bundle.mutable_transform() = Transform(uuid);
    return bundle;
  }

  static kx::Var Named(const char* name, const kx::Var& param) {
    kx::VarArray message;
    message.Set(0, kx::Var(name));
    message.Set(1, param);
    return message;
  }

  static kx::Var Command(const proto::Command& command) {
    const std::string bytes = command.SerializeAsString();
    kx::VarArrayBuffer buffer(static_cast<uint32_t>(bytes.size()));
    if (!bytes.empty()) {
      std::memcpy(buffer.Map(), bytes.data(), bytes.size());
      buffer.Unmap();
    }
    return Named("handleCommand", buffer);
  }

  Reader reader_;
  // A reference to the caller's list, which must outlive this reader.
  const std::vector<std::shared_ptr<const proto::ElementBundle>>& known_;
};

}  // namespace

kx::Var PlacementMessageFromBytes(
    const uint8_t* data, size_t size,
    const std::vector<std::shared_ptr<const proto::ElementBundle>>& known) {
  PlacementReader reader(data, size, known);
  return reader.Message();
}

kx::Var PageValueFromBytes(const uint8_t* data, size_t size) {
  Reader reader(data, size);
  return reader.Message();
}

bool HandlePageMessageKeepsPromises(const uint8_t* data, size_t size) {
  Reader reader(data, size);
  const kx::Var message = reader.Message();
  // One target for every input: its swappable predictor is costly to build.
  static RecordingPageTarget* const shared_target = new RecordingPageTarget;
  RecordingPageTarget& target = *shared_target;
  // The target outlives each call, so records left by the previous input would otherwise count
  // against this one.
  target.log.clear();
  target.posted.clear();
  target.fps = 0;
  HandlePageMessage(message, &target);

  // Each buffer was unmapped when it was built, so a count other than zero means the handler's Map
  // and Unmap calls don't pair up.
  for (const kx::VarArrayBuffer& buffer : reader.buffers()) {
    if (buffer.map_count() != 0) return false;
  }
  if (target.posted.size() > 1) return false;
  const std::string name =
      message.is_array() ? kx::VarArray(message).Get(0).AsString() : std::string();
  static const std::map<std::string, std::string> kReplies = {
      {"getSnapshot", "snapshot_gotten"},
      {"convertZarnElements", "zarn_elements_converted"},
      {"snapshotHasPendingMutations", "snapshot_has_pending_mutations"},
      {"extractMutationPacket", "extracted_mutation_packet"},
      {"clearPendingMutations", "cleared_pending_mutations"}};
  const auto reply = kReplies.find(name);
  // A reply must belong to a request in the table and carry that request's event type. Without
  // one, the other branch fails for each listed request except "convertZarnElements", which may
  // stay silent.
  if (!target.posted.empty()) {
    if (reply == kReplies.end() || !message.is_array()) return false;
    const kx::VarDictionary dict(target.posted[0]);
    if (dict.GetKeys().Get(0).AsString() != "event_type" ||
        dict.Get("event_type").AsString() != reply->second) {
      return false;
    }
  } else if (reply != kReplies.end() && reply->first != "convertZarnElements" &&
             message.is_array()) {
    return false;  // these always answer
  }
  // At most the two calls of "loadFromSnapshot" or "poke", and one reply beside one
  // query.
  return target.log.size() <= 2;
}

}  // namespace testing
}  // namespace corvane
