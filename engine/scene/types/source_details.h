#ifndef CORVANE_ENGINE_SCENE_TYPES_SOURCE_DETAILS_H_
#define CORVANE_ENGINE_SCENE_TYPES_SOURCE_DETAILS_H_

#include <cstdint>
#include <string>

#include "engine/util/stringprintf.h"

namespace corvane {

// Who caused a change.
struct SourceDetails {
  enum Origin : int32_t {
    kEngineInternal = 0,
    kEngine = 1,
    kHost = 2,
  };

  Origin origin = kEngine;
  uint32_t hostData = 0;

  SourceDetails() = default;
  SourceDetails(Origin o, uint32_t host_data) : origin(o), hostData(host_data) {}

  static SourceDetails FromEngine() { return SourceDetails(kEngine, 0); }
  static SourceDetails FromHost(uint32_t host_data) { return SourceDetails(kHost, host_data); }
  static SourceDetails EngineInternal() { return SourceDetails(kEngineInternal, 0); }

  bool operator==(const SourceDetails& o) const {
    return origin == o.origin && hostData == o.hostData;
  }
  bool operator!=(const SourceDetails& o) const { return !(*this == o); }

  std::string ToString() const {
    const char* name = origin == kEngineInternal ? "EngineInternal"
                       : origin == kEngine       ? "Engine"
                       : origin == kHost         ? "Host"
                                                 : "unknown origin enum";
    return StringPrintf("origin: %s, hostData: %u", name, hostData);
  }
};

// Which notifications a source allows; only `any` decides anything.
struct CallbackFlags {
  bool any = false;
  bool flag_1 = false;
  bool flag_2 = false;
  bool flag_3 = false;
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_SCENE_TYPES_SOURCE_DETAILS_H_
