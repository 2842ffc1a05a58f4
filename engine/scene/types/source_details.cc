/*
 * Makes the sources that label a change, prints them, and moves them and the callback flags
 * between structs and proto messages. Engine and Host survive a round trip through a message,
 * while EngineInternal stays inside the process. ReadFromProto fills both fields even when it
 * fails, so a caller has to look at its result and not at the fields.
 */
#include "engine/scene/types/source_details.h"

#include "engine/util/dbg/errors.h"
#include "engine/util/dbg/log.h"
#include "engine/util/stringprintf.h"

namespace corvane {
namespace {

const char* OriginName(SourceDetails::Origin origin) {
  switch (origin) {
    case SourceDetails::Origin::EngineInternal:
      return "EngineInternal";
    case SourceDetails::Origin::Engine:
      return "Engine";
    case SourceDetails::Origin::Host:
      return "Host";
  }
  // Reached when a number outside the named origins was cast to the enum, such as 9. As the switch
  // has no default, a compiler that checks enum switches can report an origin added later.
  return "unknown origin enum";
}

}  // namespace

SourceDetails SourceDetails::FromEngine() { return SourceDetails(); }

SourceDetails SourceDetails::FromHost(uint32_t host_data) {
  SourceDetails source;
  source.origin = Origin::Host;
  source.hostData = host_data;
  return source;
}

SourceDetails SourceDetails::EngineInternal() {
  SourceDetails source;
  source.origin = Origin::EngineInternal;
  source.hostData = 0;
  return source;
}

std::string SourceDetails::ToString() const {
  return StringPrintf("origin: %s, hostData: %s", OriginName(origin),
                      StringPrintf("%u", hostData).c_str());
}

bool ReadCallbackFlags(const proto::CallbackFlags& proto, CallbackFlags* flags) {
  flags->flag_1 = proto.include_compressed();
  flags->flag_2 = proto.include_uncompressed();
  flags->flag_3 = proto.include_input_points();
  // Derived from the three values just read, so whatever the caller's struct held before has no
  // influence.
  flags->any = flags->flag_1 || flags->flag_2 || flags->flag_3;
  return true;
}

namespace util {

bool ReadFromProto(const proto::SourceDetails& proto, SourceDetails* source) {
  bool ok = true;
  // Compared as a plain number, so that an unexpected value can also be printed in the error
  // below.
  const int origin = static_cast<int>(proto.origin());
  if (origin == proto::SourceDetails::HOST) {
    source->origin = SourceDetails::Origin::Host;
  } else if (origin == proto::SourceDetails::ENGINE) {
    source->origin = SourceDetails::Origin::Engine;
  } else {
    SLOG(kLogError, "Unrecognized source detail origin format: %d, using HOST.", origin);
    source->origin = SourceDetails::Origin::Host;
    ok = false;
  }
  source->hostData = proto.host_data();
  return ok;
}

void WriteToProto(const SourceDetails& source, proto::SourceDetails* proto) {
  if (source.origin == SourceDetails::Origin::Host) {
    proto->set_origin(proto::SourceDetails::HOST);
  } else if (source.origin == SourceDetails::Origin::Engine) {
    proto->set_origin(proto::SourceDetails::ENGINE);
  } else {
    SLOG(kLogError, "Unrecognized or non-covertable source detail: %d.",
         static_cast<int>(source.origin));
    CV_EXPECT(false);
  }
  proto->set_host_data(source.hostData);
}

}  // namespace util
}  // namespace corvane
