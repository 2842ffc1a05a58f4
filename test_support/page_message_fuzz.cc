#include "test_support/page_message_fuzz.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "absl/strings/escaping.h"
#include "public/tolm/page_messages.h"
#include "test_support/recording_page_target.h"

namespace corvane {
namespace testing {
namespace {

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
    n = std::min(n, size_ - pos_);
    std::string out(reinterpret_cast<const char*>(data_ + pos_), n);
    pos_ += n;
    return out;
  }
  template <typename T>
  T Number() {
    T value{};
    const std::string bytes = Bytes(sizeof(T));
    std::memcpy(&value, bytes.data(), bytes.size());
    return value;
  }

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
          buffer.Unmap();
        }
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
      case 10: {
        kx::VarDictionary dict;
        if (depth > 0) {
          const uint32_t n = Byte() % 6;
          for (uint32_t i = 0; i < n; ++i) {
            const uint8_t k = Byte();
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

}  // namespace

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
  target.log.clear();
  target.posted.clear();
  target.fps = 0;
  HandlePageMessage(message, &target);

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
