/*
 * Checks how element records are read from and written to bundle messages. The read cases start
 * from a record that is already filled, so leftovers of an earlier element would show, and they
 * compare the result, the logged texts and the copied fields. The write case starts from a filled
 * message for the same reason, then reads its output back to close the loop.
 */
#include "engine/scene/types/element_bundle.h"

#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "test_support/log_capture.h"

namespace corvane {
namespace {

using testing::LogCapture;

// A null uuid leaves the field unset, while a pointer to an empty string sets it to empty, so the
// table can test the two separately.
proto::ElementBundle Bundle(const std::string* uuid, bool element, bool transform) {
  proto::ElementBundle b;
  if (uuid != nullptr) b.set_uuid(*uuid);
  if (element) b.mutable_element()->set_opaque_text("new element");
  if (transform) b.mutable_transform()->set_tx(3);
  return b;
}

// Turns an expected text into the list a log capture returns, with null standing for no message at
// all.
std::vector<std::string> Texts(const char* text) {
  return text == nullptr ? std::vector<std::string>() : std::vector<std::string>{text};
}

// A record that held another element before each read.
ElementBundle Filled() {
  proto::ElementBundle b;
  b.set_uuid("0dd");
  b.mutable_element()->set_opaque_text("old element");
  // The format version here and ty below are fields that Bundle never sets, so finding either
  // after a later read means the old record leaked through.
  b.mutable_element()->set_format_version(9);
  b.mutable_transform()->set_ty(7);
  ElementBundle out;
  EXPECT_TRUE(ElementBundle::ReadFromProto(b, &out));
  return out;
}

TEST(ElementBundleTest, DefaultIsEmpty) {
  ElementBundle b;
  EXPECT_TRUE(b.uuid().empty());
  EXPECT_EQ(b.element().ByteSizeLong(), 0u);
  EXPECT_EQ(b.transform().ByteSizeLong(), 0u);
}

TEST(ElementBundleTest, ReadTable) {
  // The length is exactly 40, made of 22 letters and digits, a hyphen, 16 more and a final hyphen.
  // That is the longest uuid accepted, and k41 goes one past it.
  const std::string k40 = "0123456789abcdefABCDEF-0123456789abcdef-";
  const std::string k41 = k40 + "a";
  const std::string kEmpty;
  // Its length is fine, so the g, which is no hex digit, is the sole ground for refusal, and no
  // length warning is expected.
  const std::string kG = "abcg";
  const std::string kGood = "5f0e-AB";
  const char* kMissing = "tried to read proto that was missing fields";
  const char* kBadUuid = "uuid cannot be read or is invalid.";
  const struct {
    const char* name;
    proto::ElementBundle message;
    bool ok;
    const char* error;    // nullptr: none
    const char* warning;  // nullptr: none
    // Separates the two kinds of failure: missing fields stop the read before anything is copied,
    // while a bad uuid is found after the element and transform are in place.
    bool messages_copied;
  } kCases[] = {
      {"good", Bundle(&kGood, true, true), true, nullptr, nullptr, true},
      {"40 characters", Bundle(&k40, true, true), true, nullptr, nullptr, true},
      {"no transform", Bundle(&kGood, true, false), false, kMissing, nullptr, false},
      {"no element", Bundle(&kGood, false, true), false, kMissing, nullptr, false},
      {"nothing, not even a uuid", Bundle(nullptr, false, false), false, kMissing, nullptr, false},
      {"no uuid", Bundle(nullptr, true, true), false, kBadUuid, "0 not in (0, 40]", true},
      {"empty uuid", Bundle(&kEmpty, true, true), false, kBadUuid, "0 not in (0, 40]", true},
      {"41 characters", Bundle(&k41, true, true), false, kBadUuid, "41 not in (0, 40]", true},
      {"a g", Bundle(&kG, true, true), false, kBadUuid, nullptr, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ElementBundle out = Filled();
    // Capture starts after Filled has done its own read, so the texts compared below come from the
    // read under test.
    LogCapture log;
    EXPECT_EQ(ElementBundle::ReadFromProto(c.message, &out), c.ok);
    EXPECT_EQ(log.Messages(orel::base::kError), Texts(c.error));
    EXPECT_EQ(log.Messages(orel::base::kWarning), Texts(c.warning));
    // Nothing of the old record is left, whatever the outcome.
    EXPECT_EQ(out.uuid(), c.ok ? c.message.uuid() : "");
    EXPECT_FALSE(out.element().has_format_version());
    EXPECT_FALSE(out.transform().has_ty());
    EXPECT_EQ(out.element().opaque_text(), c.messages_copied ? "new element" : "");
    EXPECT_EQ(out.transform().tx(), c.messages_copied ? 3.0f : 0.0f);
  }
}

TEST(ElementBundleTest, WriteReplacesFieldsOneToThreeAndKeepsFour) {
  proto::ElementBundle message;
  message.set_uuid("old");
  message.mutable_element()->set_format_version(3);
  message.mutable_transform()->set_rotation(1);
  // This is field 4, which the write must leave alone.
  message.mutable_uncompressed_element()->mutable_stroke()->set_rgba(0x11223344);
  proto::Element element;
  element.set_opaque_text("e");
  proto::AffineTransform transform;
  transform.set_scale_x(2);
  ElementBundle::WriteToProto(&message, "abc", element, transform);
  EXPECT_EQ(message.uuid(), "abc");
  EXPECT_EQ(message.element().opaque_text(), "e");
  // The old format version is gone because the element is replaced whole, not merged field by
  // field. The rotation below shows the same for the transform.
  EXPECT_FALSE(message.element().has_format_version());
  EXPECT_EQ(message.transform().scale_x(), 2.0f);
  EXPECT_FALSE(message.transform().has_rotation());
  EXPECT_EQ(message.uncompressed_element().stroke().rgba(), 0x11223344u);

  // Written and read back, it is the same record.
  ElementBundle read;
  ASSERT_TRUE(ElementBundle::ReadFromProto(message, &read));
  EXPECT_EQ(read.uuid(), "abc");
  // Protobuf messages have no equality operator, so their serialized bytes are compared.
  EXPECT_EQ(read.element().SerializeAsString(), element.SerializeAsString());
  EXPECT_EQ(read.transform().SerializeAsString(), transform.SerializeAsString());
}

}  // namespace
}  // namespace corvane
