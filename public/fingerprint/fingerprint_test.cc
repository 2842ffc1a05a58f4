/*
 * Pins the MD5 digests and the fingerprints to fixed values, then checks how matrix entries become
 * bytes. FingerprintOfStream rebuilds the expected value from plain integers, bypassing
 * Fingerprinter, so an error in its scaling, entry order or byte layout cannot cancel out. The
 * remaining cases cover the order of elements, bundles that feed nothing, and reading the value
 * between two adds.
 */
#include "public/fingerprint/fingerprint.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "public/fingerprint/md5.h"
#include "test_support/log_capture.h"
#include "test_support/storage_builders.h"

namespace corvane {
namespace {

using testing::MakeBundle;

std::string Hex(const Md5::Digest& digest) {
  std::string out;
  char buffer[3];
  for (uint8_t byte : digest) {
    std::snprintf(buffer, sizeof(buffer), "%02x", byte);
    out += buffer;
  }
  return out;
}

TEST(Md5Test, KnownDigests) {
  struct Case {
    std::string input;
    const char* digest;
  };
  // The last input has 80 bytes, more than one 64-byte block; the others fit in one.
  const std::vector<Case> cases = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const Case& c : cases) {
    Md5 whole;
    whole.Update(c.input.data(), c.input.size());
    EXPECT_EQ(Hex(whole.Finish()), c.digest) << c.input;
    // Fed in uneven pieces, and finished half way without disturbing the state.
    Md5 pieces;
    for (size_t at = 0; at < c.input.size();) {
      // Piece sizes run 1, 2, 4, 1, 2, 4 and so on; in the 80-byte input a piece ends exactly at
      // byte 64, where a block fills up.
      const size_t n = std::min<size_t>(1 + at % 7, c.input.size() - at);
      pieces.Update(c.input.data() + at, n);
      pieces.Finish();
      at += n;
    }
    EXPECT_EQ(Hex(pieces.Finish()), c.digest) << c.input;
  }
}

TEST(FingerprintTest, GoldenValues) {
  // Nothing fed gives the MD5 of no bytes; its halves d41d8cd98f00b204 and e9800998ecf8427e
  // combine by exclusive or to this value.
  EXPECT_EQ(Fingerprinter().GetFingerprint(), 0x3D9D854163F8F07Aull);
  EXPECT_EQ(GetFingerprint(proto::Snapshot()), 0x3D9D854163F8F07Aull);

  Fingerprinter by_matrix;
  by_matrix.Add("abc", glm::mat4(1.0f));
  EXPECT_EQ(by_matrix.GetFingerprint(), 0x5A2D111ECA68C6ECull);

  // A bundle without a transform counts as the identity.
  proto::ElementBundle bundle;
  bundle.set_uuid("abc");
  Fingerprinter by_bundle;
  by_bundle.Add(bundle);
  EXPECT_EQ(by_bundle.GetFingerprint(), 0x5A2D111ECA68C6ECull);

  proto::Snapshot snapshot;
  *snapshot.add_alive_elements() = bundle;
  *snapshot.add_dead_elements() = MakeBundle("dead");
  // The dead bundle leaves the value unchanged, so it equals that of abc alone.
  EXPECT_EQ(GetFingerprint(snapshot), 0x5A2D111ECA68C6ECull);
}

// The stream of one element, built by hand: uuid bytes, then 16 little-endian integers.
uint64_t FingerprintOfStream(const std::string& uuid, const std::vector<int32_t>& entries) {
  Md5 md5;
  md5.Update(uuid.data(), uuid.size());
  for (int32_t e : entries) {
    const uint32_t u = static_cast<uint32_t>(e);
    const uint8_t le[4] = {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8),
                           static_cast<uint8_t>(u >> 16), static_cast<uint8_t>(u >> 24)};
    md5.Update(le, 4);
  }
  const Md5::Digest d = md5.Finish();
  uint64_t high = 0, low = 0;
  for (int i = 0; i < 8; ++i) {
    high = (high << 8) | d[static_cast<size_t>(i)];
    low = (low << 8) | d[static_cast<size_t>(i + 8)];
  }
  return high ^ low;
}

TEST(FingerprintTest, EntriesAreScaledRoundedAndClamped) {
  struct Case {
    float value;
    int32_t fed;
  };
  // 0.0015 scales to 1.5 and rounds away from zero to 2, and -0.0015 likewise to -2. 2147484
  // scales to 2147484000, above the largest 32-bit value 2147483647, and gives the minimum, as do
  // infinity and NaN; a value that is too large is not held at the maximum.
  const std::vector<Case> cases = {
      {0.0015f, 2},
      {-0.0015f, -2},
      {0.0004f, 0},
      {-0.0004f, 0},
      {2147484.0f, std::numeric_limits<int32_t>::min()},
      {-2147484.0f, std::numeric_limits<int32_t>::min()},
      {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<int32_t>::min()},
      {std::numeric_limits<float>::infinity(), std::numeric_limits<int32_t>::min()},
      {123.4564f, 123456},
  };
  for (const Case& c : cases) {
    glm::mat4 m(1.0f);
    m[3][0] = c.value;  // Column 3, row 0: the x translation, the 13th entry.
    // Column by column, so the diagonal falls on indices 0, 5, 10 and 15 and m[3][0] on 3 * 4 + 0
    // = 12.
    std::vector<int32_t> entries = {1000, 0, 0, 0, 0, 1000, 0, 0, 0, 0, 1000, 0, c.fed, 0, 0, 1000};
    Fingerprinter f;
    f.Add("e1", m);
    EXPECT_EQ(f.GetFingerprint(), FingerprintOfStream("e1", entries)) << c.value;
  }
}

TEST(FingerprintTest, OrderMattersAndUnreadableTransformsContributeNothing) {
  Fingerprinter ab, ba, with_flat;
  ab.Add(MakeBundle("a", 1));
  ab.Add(MakeBundle("b", 2));
  ba.Add(MakeBundle("b", 2));
  ba.Add(MakeBundle("a", 1));
  EXPECT_NE(ab.GetFingerprint(), ba.GetFingerprint());

  // Taking the value leaves the state as it was.
  Fingerprinter a_then_b;
  a_then_b.Add(MakeBundle("a", 1));
  a_then_b.GetFingerprint();
  a_then_b.Add(MakeBundle("b", 2));
  EXPECT_EQ(a_then_b.GetFingerprint(), ab.GetFingerprint());

  testing::LogCapture logs;
  proto::ElementBundle flat = MakeBundle("f");
  // A zero scale makes the transform unreadable, so this bundle adds neither its uuid nor a matrix
  // and the result equals a then b.
  flat.mutable_transform()->set_scale_x(0);
  with_flat.Add(MakeBundle("a", 1));
  with_flat.Add(flat);
  with_flat.Add(MakeBundle("b", 2));
  EXPECT_EQ(with_flat.GetFingerprint(), ab.GetFingerprint());
  EXPECT_TRUE(logs.Contains("invalid transform for element f"));

  // A bundle without uuid feeds no uuid bytes.
  proto::ElementBundle anonymous;
  Fingerprinter none;
  none.Add(anonymous);
  // Just the identity's 16 entries, 64 bytes, are fed.
  EXPECT_EQ(none.GetFingerprint(),
            FingerprintOfStream("", {1000, 0, 0, 0, 0, 1000, 0, 0, 0, 0, 1000, 0, 0, 0, 0, 1000}));
}

}  // namespace
}  // namespace corvane
