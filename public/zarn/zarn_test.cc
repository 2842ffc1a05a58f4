/*
 * Checks the Zarn converters in both directions: which bundles and mutations encode, which page
 * texts decode, and what the output and the error log hold afterwards. Most cases start from one
 * sample bundle, and many encode first and feed the resulting texts back to the decoders. Expected
 * errors are compared as whole lists, so a missing, extra or reordered message fails a test.
 * Outputs filled with stale data before a call show that failure empties them, whereas a mutation
 * being appended to must keep its earlier entries.
 */
#include "public/zarn/zarn.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "orel/base/logseverity.h"
#include "test_support/log_capture.h"

namespace corvane {
namespace {

using testing::LogCapture;

// Sets a uuid, an element and a transform, all with non-default values, so a part dropped in
// conversion shows up in a comparison. The uncompressed element stays unset; the round trip test
// adds it itself.
proto::ElementBundle SampleBundle() {
  proto::ElementBundle bundle;
  bundle.set_uuid("0f8e-42");
  bundle.mutable_element()->set_opaque_text("ink");
  bundle.mutable_element()->set_format_version(3);
  bundle.mutable_transform()->set_tx(12.5f);
  bundle.mutable_transform()->set_scale_y(-2.0f);
  bundle.mutable_transform()->set_rotation(0.25f);
  return bundle;
}

std::vector<std::string> Errors(const LogCapture& log) {
  return log.Messages(orel::base::kError);
}

TEST(ZarnEncodeTest, BundleChecksRunUuidElementTransformAndLeaveNothingOnFailure) {
  struct Case {
    bool uuid, element, transform;
    const char* error;  // null: encodes
  };
  // The rows with several parts missing fix the order of the checks: with all three absent only
  // "missing uuid" is logged, and with element and transform absent only "missing element".
  const Case cases[] = {
      {true, true, true, nullptr},
      {false, false, false, "missing uuid"},
      {false, true, true, "missing uuid"},
      {true, false, true, "missing element"},
      {true, false, false, "missing element"},
      {true, true, false, "missing transform"},
  };
  for (const Case& c : cases) {
    proto::ElementBundle bundle = SampleBundle();
    if (!c.uuid) bundle.clear_uuid();
    if (!c.element) bundle.clear_element();
    if (!c.transform) bundle.clear_transform();
    proto::ZarnElementBundle out;
    // Without earlier content, a failure that merely left `out` untouched would also pass the size
    // check below.
    out.set_uuid("stale");
    LogCapture log;
    const bool ok = EncodeZarnElement(bundle, &out);
    EXPECT_EQ(ok, c.error == nullptr) << c.uuid << c.element << c.transform;
    if (c.error) {
      EXPECT_EQ(Errors(log), std::vector<std::string>{c.error});
      EXPECT_EQ(out.ByteSizeLong(), 0u);
    } else {
      EXPECT_TRUE(Errors(log).empty());
      EXPECT_EQ(out.uuid(), bundle.uuid());
    }
  }
}

TEST(ZarnEncodeTest, EmptyUuidIsPresentAndEncodes) {
  proto::ElementBundle bundle = SampleBundle();
  // Setting an empty string still marks the field as present, unlike clear_uuid(), which is what
  // makes the encoder refuse.
  bundle.set_uuid("");
  proto::ZarnElementBundle out;
  EXPECT_TRUE(EncodeZarnElement(bundle, &out));
  EXPECT_TRUE(out.has_uuid());
  EXPECT_EQ(out.uuid(), "");
}

TEST(ZarnEncodeTest, TextsAreStandardPaddedBase64OfTheSerializedMessages) {
  proto::ElementBundle bundle = SampleBundle();
  proto::ZarnElementBundle out;
  ASSERT_TRUE(EncodeZarnElement(bundle, &out));
  // Built straight from the absl call rather than EncodeProtoBase64, so the helper is not compared
  // with itself.
  std::string expected;
  absl::Base64Escape(bundle.element().SerializeAsString(), &expected);
  EXPECT_EQ(out.encoded_element(), expected);
  // A transform of tx only: tag 0x0d and four float bytes, five bytes in all.
  proto::AffineTransform transform;
  transform.set_tx(1.0f);
  // The bytes 0d 00 00 80 3f split into 0d 00 00, giving "DQAA", and 80 3f, giving "gD8=" with one
  // pad character.
  EXPECT_EQ(EncodeProtoBase64(transform), "DQAAgD8=");
}

TEST(ZarnEncodeTest, RoundTripKeepsUuidElementAndTransformButNotTheUncompressedElement) {
  proto::ElementBundle bundle = SampleBundle();
  // Calling the mutable accessor is enough to make the field present, so
  // has_uncompressed_element() would be true in `back` if the encoder carried it.
  bundle.mutable_uncompressed_element();
  proto::ZarnElementBundle zarn;
  ASSERT_TRUE(EncodeZarnElement(bundle, &zarn));
  proto::ElementBundle back;
  ASSERT_TRUE(
      DecodeZarnElement(zarn.uuid(), zarn.encoded_element(), zarn.encoded_transform(), &back));
  EXPECT_EQ(back.uuid(), bundle.uuid());
  EXPECT_EQ(back.element().SerializeAsString(), bundle.element().SerializeAsString());
  EXPECT_EQ(back.transform().SerializeAsString(), bundle.transform().SerializeAsString());
  EXPECT_FALSE(back.has_uncompressed_element());
}

TEST(ZarnEncodeTest, MutationNeedsEqualCounts) {
  proto::ElementMutation mutation;
  mutation.add_uuids("a");
  mutation.add_uuids("b");
  mutation.add_transforms()->set_tx(3.0f);
  proto::ZarnElementMutation out;
  out.add_uuids("stale");
  {
    LogCapture log;
    EXPECT_FALSE(EncodeZarnMutation(mutation, &out));
    EXPECT_EQ(Errors(log), std::vector<std::string>{"mismatched sizes"});
    EXPECT_EQ(out.ByteSizeLong(), 0u);
  }
  // A default transform brings the counts to two and two, and also supplies the empty text checked
  // at index 1.
  mutation.add_transforms();
  ASSERT_TRUE(EncodeZarnMutation(mutation, &out));
  ASSERT_EQ(out.uuids_size(), 2);
  ASSERT_EQ(out.encoded_transforms_size(), 2);
  EXPECT_EQ(out.uuids(1), "b");
  EXPECT_EQ(out.encoded_transforms(0), EncodeProtoBase64(mutation.transforms(0)));
  EXPECT_EQ(out.encoded_transforms(1), "");  // an empty transform serializes to nothing

  // `out` still holds two entries from the previous call, so a size of zero shows that success
  // replaces old content too. Zero uuids and zero transforms count as equal lengths.
  EXPECT_TRUE(EncodeZarnMutation(proto::ElementMutation(), &out));
  EXPECT_EQ(out.ByteSizeLong(), 0u);
}

TEST(ZarnDecodeTest, PageTextsDecodeOrFailWithBothReasons) {
  const std::string good_element = EncodeProtoBase64(SampleBundle().element());
  const std::string good_transform = EncodeProtoBase64(SampleBundle().transform());
  struct Case {
    const char* name;
    std::string element, transform;
    std::vector<std::string> errors;  // empty: decodes
  };
  // Each failure logs two messages, the cause from ParseBase64Proto and then which text was bad.
  // "Q" carries only six bits, less than a byte. "/w==" is valid Base64 for the single byte ff, a
  // tag varint whose continuation bit promises a byte that never comes, so parsing fails instead.
  // In the last row both texts are bad in different ways, and the parse error shows that the
  // element is the one reported.
  const std::vector<Case> cases = {
      {"both good", good_element, good_transform, {}},
      {"both empty", "", "", {}},
      {"white space inside", "DQAA gD8=", good_transform, {}},
      {"url-safe minus in element", "ab-d", good_transform,
       {"could not Base64Unescape encoded proto", "bad encoded element"}},
      {"url-safe underscore in transform", good_element, "ab_d",
       {"could not Base64Unescape encoded proto", "bad encoded transform"}},
      {"dangling character", "Q", good_transform,
       {"could not Base64Unescape encoded proto", "bad encoded element"}},
      {"bytes that are no message", good_element, "/w==",
       {"could not parse proto", "bad encoded transform"}},
      {"element checked first", "/w==", "ab_d", {"could not parse proto", "bad encoded element"}},
  };
  for (const Case& c : cases) {
    proto::ElementBundle out;
    LogCapture log;
    const bool ok = DecodeZarnElement("u-1", c.element, c.transform, &out);
    EXPECT_EQ(ok, c.errors.empty()) << c.name;
    EXPECT_EQ(Errors(log), c.errors) << c.name;
    if (ok) {
      EXPECT_EQ(out.uuid(), "u-1");
      EXPECT_TRUE(out.has_element() && out.has_transform()) << c.name;
    } else {
      // Zero bytes also means the uuid "u-1" was not left behind.
      EXPECT_EQ(out.ByteSizeLong(), 0u) << c.name;
    }
  }
}

TEST(ZarnDecodeTest, EmptyTextsGiveEmptyElementAndIdentityTransform) {
  proto::ElementBundle out;
  ASSERT_TRUE(DecodeZarnElement("", "", "", &out));
  EXPECT_EQ(out.element().ByteSizeLong(), 0u);
  // No bytes were decoded, so the scales of 1 come from the message's field defaults.
  EXPECT_EQ(out.transform().scale_x(), 1.0f);
  EXPECT_EQ(out.transform().scale_y(), 1.0f);
  EXPECT_EQ(out.transform().tx(), 0.0f);
  EXPECT_EQ(out.transform().rotation(), 0.0f);
}

TEST(ZarnDecodeTest, FailedTransformLeavesTheMutationAsItWas) {
  proto::AffineTransform first, third;
  first.set_tx(1.0f);
  third.set_ty(3.0f);
  proto::ElementMutation mutation;
  LogCapture log;
  EXPECT_TRUE(DecodeZarnTransform("a", EncodeProtoBase64(first), &mutation));
  // The failure sits between two good calls: had "b" been appended without a transform, "c" would
  // land at index 2 and uuids would no longer pair with transforms by index.
  EXPECT_FALSE(DecodeZarnTransform("b", "%%%%", &mutation));
  EXPECT_TRUE(DecodeZarnTransform("c", EncodeProtoBase64(third), &mutation));
  ASSERT_EQ(mutation.uuids_size(), 2);
  ASSERT_EQ(mutation.transforms_size(), 2);
  EXPECT_EQ(mutation.uuids(0), "a");
  EXPECT_EQ(mutation.uuids(1), "c");
  EXPECT_EQ(mutation.transforms(1).ty(), 3.0f);
  // The capture spans all three calls, so exactly two messages also means that the successful ones
  // logged no error.
  EXPECT_EQ(Errors(log), (std::vector<std::string>{"could not Base64Unescape encoded proto",
                                                   "bad encoded transform"}));
}

}  // namespace
}  // namespace corvane
