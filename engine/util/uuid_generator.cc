/*
 * Builds each uuid from one time reading split over three fields, a counter that advances with
 * each call, and a fixed node. The counter separates uuids made within the same microsecond.
 */
#include "engine/util/uuid_generator.h"

#include <sys/time.h>

#include <cinttypes>

#include "engine/util/stringprintf.h"

namespace corvane {

namespace {
// 100-nanosecond intervals from 1582-10-15 to 1970-01-01.
constexpr uint64_t kGregorianToUnixIntervals = 0x01B21DD213814000ull;
}  // namespace

UUIDGenerator::UUIDGenerator(uint64_t node) : clock_seq_(0), node_(node) {}

UUIDGenerator::~UUIDGenerator() = default;

uint64_t UUIDGenerator::Timestamp() {
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  // One second is 10,000,000 intervals and one microsecond is 10, so 2 s and 3 us add 20,000,030
  // to the offset.
  return static_cast<uint64_t>(tv.tv_sec) * 10000000ull +
         static_cast<uint64_t>(tv.tv_usec) * 10ull + kGregorianToUnixIntervals;
}

std::string UUIDGenerator::GenerateUUID() {
  const uint64_t t = Timestamp();
  const uint32_t time_low = static_cast<uint32_t>(t & 0xFFFFFFFFull);
  const uint32_t time_mid = static_cast<uint32_t>((t >> 32) & 0xFFFFull);
  // The version digit 1 replaces the top four bits: 0x01EF becomes 0x11EF.
  const uint32_t time_high = static_cast<uint32_t>((t >> 48) & 0x0FFFull) | 0x1000u;
  // Keeps 14 counter bits under the variant bits 10, so this group runs from 8000 to bfff and
  // repeats after 16384 calls.
  const uint32_t clock_seq = (clock_seq_ & 0x3FFFu) | 0x8000u;
  ++clock_seq_;
  const uint64_t node = node_ & 0xFFFFFFFFFFFFull;
  return StringPrintf("%08" PRIx32 "-%04" PRIx32 "-%04" PRIx32 "-%04" PRIx32 "-%012" PRIx64,
                      time_low, time_mid, time_high, clock_seq, node);
}

}  // namespace corvane
