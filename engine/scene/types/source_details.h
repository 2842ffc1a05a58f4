#ifndef CORVANE_ENGINE_SCENE_TYPES_SOURCE_DETAILS_H_
#define CORVANE_ENGINE_SCENE_TYPES_SOURCE_DETAILS_H_

#include <cstdint>
#include <string>

#include "proto/elements.pb.h"

namespace corvane {

// Who caused a change to the scene or the page properties.
struct SourceDetails {
  enum class Origin : int32_t {
    EngineInternal = 0,  // Engine bookkeeping, e.g. spatial-index updates.
    Engine = 1,          // The engine's own tools and line drawing.
    Host = 2,            // The page, directly or through the document.
  };

  Origin origin = Origin::Engine;
  // Chosen by the host; 0 for every change the engine makes itself.
  uint32_t hostData = 0;

  SourceDetails() = default;

  static SourceDetails FromEngine();
  static SourceDetails FromHost(uint32_t host_data);
  static SourceDetails EngineInternal();

  bool operator==(const SourceDetails& other) const {
    return origin == other.origin && hostData == other.hostData;
  }
  bool operator!=(const SourceDetails& other) const { return !(*this == other); }

  // "origin: <name>, hostData: <decimal>".
  std::string ToString() const;
};

// Which parts of an element the bundles reported for a source carry.
struct CallbackFlags {
  bool any = false;  // At least one of the three below.
  bool flag_1 = false;  // The compressed stroke.
  bool flag_2 = false;  // The uncompressed outline.
  bool flag_3 = false;  // The compressed input points.
};

// Always true.
bool ReadCallbackFlags(const proto::CallbackFlags& proto, CallbackFlags* flags);

namespace util {

// Only Engine and Host are taken from a message; any other origin is logged, read as
// Host and gives false. The host data is copied in every case.
bool ReadFromProto(const proto::SourceDetails& proto, SourceDetails* source);
// An EngineInternal (or unknown) origin cannot be written: that is fatal.
void WriteToProto(const SourceDetails& source, proto::SourceDetails* proto);

}  // namespace util
}  // namespace corvane

#endif  // CORVANE_ENGINE_SCENE_TYPES_SOURCE_DETAILS_H_
