#ifndef CORVANE_PROTO_WIRE_TEST_UTIL_H_
#define CORVANE_PROTO_WIRE_TEST_UTIL_H_

// Helpers for the wire-level tests of the message classes: hex text to bytes and
// back, and two kinds of table rows.
//   WireCase:  a message built through its accessors and the exact bytes it must
//              serialize to; the bytes must also parse back to the same encoding.
//   ParseCase: bytes from outside, what the parsed message must hold, and the
//              exact bytes it serializes back to.

#include <cctype>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "google/protobuf/message_lite.h"
#include "gtest/gtest.h"

namespace corvane {
namespace proto {
namespace testing {

// "08 02 20 ff" -> the four bytes. Spaces are ignored; an odd digit count or a
// non-hex character fails the test that uses it.
inline std::string Bytes(const std::string& hex) {
  std::string out;
  int pending = -1;
  for (char c : hex) {
    if (c == ' ') continue;
    if (!std::isxdigit(static_cast<unsigned char>(c))) {
      ADD_FAILURE() << "bad hex digit '" << c << "' in \"" << hex << "\"";
      return out;
    }
    const int v = std::isdigit(static_cast<unsigned char>(c))
                      ? c - '0'
                      : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
    if (pending < 0) {
      pending = v;
    } else {
      out.push_back(static_cast<char>(pending * 16 + v));
      pending = -1;
    }
  }
  if (pending >= 0) ADD_FAILURE() << "odd number of hex digits in \"" << hex << "\"";
  return out;
}

// Bytes as upper-case hex pairs separated by single spaces.
inline std::string Hex(const std::string& bytes) {
  std::string out;
  char buf[4];
  for (unsigned char b : bytes) {
    snprintf(buf, sizeof(buf), "%02X", b);
    if (!out.empty()) out.push_back(' ');
    out += buf;
  }
  return out;
}

// Canonical spelling of a hex text, for comparisons with readable failures.
inline std::string NormalHex(const std::string& hex) { return Hex(Bytes(hex)); }

struct WireCase {
  std::string name;
  std::shared_ptr<google::protobuf::MessageLite> message;
  std::string expected_hex;
};

// A row whose message of type T is filled by `fill`.
template <typename T>
WireCase Wire(std::string name, std::function<void(T&)> fill, std::string expected_hex) {
  auto message = std::make_shared<T>();
  fill(*message);
  return WireCase{std::move(name), std::move(message), std::move(expected_hex)};
}

// Checks one WireCase: exact encoding, encoded size, and that parsing the
// expected bytes into a fresh message of the same type gives them back.
inline void ExpectWire(const WireCase& c) {
  SCOPED_TRACE(c.name);
  const std::string expected = Bytes(c.expected_hex);
  EXPECT_EQ(Hex(c.message->SerializeAsString()), Hex(expected));
  EXPECT_EQ(c.message->ByteSizeLong(), expected.size());
  std::unique_ptr<google::protobuf::MessageLite> parsed(c.message->New());
  ASSERT_TRUE(parsed->ParseFromString(expected));
  EXPECT_EQ(Hex(parsed->SerializeAsString()), Hex(expected));
}

struct ParseCase {
  std::string name;
  std::function<std::unique_ptr<google::protobuf::MessageLite>()> make;
  std::string input_hex;
  std::function<void(const google::protobuf::MessageLite&)> check;
  std::string reserialized_hex;
};

// A row that parses `input_hex` into a T, runs `check` on it and expects it to
// serialize to `reserialized_hex`.
template <typename T>
ParseCase Parse(std::string name, std::string input_hex, std::function<void(const T&)> check,
                std::string reserialized_hex) {
  return ParseCase{
      std::move(name), [] { return std::make_unique<T>(); }, std::move(input_hex),
      [check](const google::protobuf::MessageLite& m) { check(static_cast<const T&>(m)); },
      std::move(reserialized_hex)};
}

inline void ExpectParse(const ParseCase& c) {
  SCOPED_TRACE(c.name);
  std::unique_ptr<google::protobuf::MessageLite> message = c.make();
  ASSERT_TRUE(message->ParseFromString(Bytes(c.input_hex)));
  c.check(*message);
  EXPECT_EQ(Hex(message->SerializeAsString()), NormalHex(c.reserialized_hex));
}

}  // namespace testing
}  // namespace proto
}  // namespace corvane

#endif  // CORVANE_PROTO_WIRE_TEST_UTIL_H_
