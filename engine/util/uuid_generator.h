#ifndef CORVANE_ENGINE_UTIL_UUID_GENERATOR_H_
#define CORVANE_ENGINE_UTIL_UUID_GENERATOR_H_

#include <cstdint>
#include <string>

namespace corvane {

// Makes version-1 uuid texts from the time of day, a clock sequence and a node.
class UUIDGenerator {
 public:
  // The low 48 bits of `node` become the node of every uuid.
  explicit UUIDGenerator(uint64_t node);
  virtual ~UUIDGenerator();

  // The time of day as 100-nanosecond intervals since 1582-10-15 00:00.
  virtual uint64_t Timestamp();

  // "xxxxxxxx-xxxx-1xxx-yxxx-xxxxxxxxxxxx", lower-case hexadecimal.
  std::string GenerateUUID();

 private:
  uint16_t clock_seq_;
  uint64_t node_;
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_UTIL_UUID_GENERATOR_H_
