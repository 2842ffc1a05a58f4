/*
 * Runs the validators over two tables, one of bundles and one of mutations, and compares both the
 * answers and the logged messages. Each row goes through the strict and the held form, so the
 * table shows where the two part: at uuids that break the syntax but are not empty. The log is
 * cleared between calls so that messages are matched to one validator.
 */
#include "engine/public/proto_validators.h"

#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "test_support/log_capture.h"

namespace corvane {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A null uuid leaves the field unset, while "" sets it to an empty text; the validators log
// different errors for the two.
proto::ElementBundle Bundle(const char* uuid, bool transform, bool element) {
  proto::ElementBundle b;
  if (uuid != nullptr) b.set_uuid(uuid);
  if (transform) b.mutable_transform()->set_tx(1);
  if (element) {
    b.mutable_element()->set_format_version(1);
    b.mutable_element()->mutable_path()->set_fill_rgba(0xFF0000FF);
  }
  return b;
}

// An element with a stroke, a path, or neither (only what is kept and passed on).
proto::ElementBundle WithData(const char* uuid, bool transform, bool stroke, bool path) {
  // Starts from a bundle with an element and takes away the path that Bundle gave it. Calling
  // mutable_path alone is enough to make an empty path present again.
  proto::ElementBundle b = Bundle(uuid, transform, true);
  b.mutable_element()->clear_path();
  b.mutable_element()->set_opaque_text("kept");
  if (stroke) b.mutable_element()->mutable_stroke()->set_rgba(0xFF0000FF);
  if (path) b.mutable_element()->mutable_path();
  return b;
}

// Rows with several defects fix the order of the tests. The bundle with nothing set logs only the
// missing uuid. With "not-hex-X" and no transform, the strict form stops at the uuid, while the
// held form accepts the uuid and fails on the transform.
TEST(ProtoValidatorsTest, BundleAndAddTable) {
  // One character over the limit of 40 and made of hex digits only, so nothing but the length can
  // be the reason for refusal.
  const std::string long_uuid(41, 'a');
  const struct {
    proto::ElementBundle bundle;
    bool bundle_ok;
    bool add_ok;
    std::vector<std::string> warnings;  // from the uuid's range check
    std::vector<std::string> errors;    // of ValidateAdd
    bool held_ok;                       // ValidateHeldElementBundle: any uuid but ""
  } kCases[] = {
      {Bundle(nullptr, false, false), false, false, {}, {"missing uuid"}, false},
      {Bundle("09aF-c", true, false), true, false, {}, {"missing element"}, true},
      {Bundle("09aF-c", true, true), true, true, {}, {}, true},
      {Bundle(long_uuid.c_str(), true, true), false, false, {"41 not in (0, 40]"},
       {"invalid uuid"}, true},
      {Bundle("", true, true), false, false, {"0 not in (0, 40]"}, {"invalid uuid"}, false},
      {Bundle("abg", true, true), false, false, {}, {"invalid uuid"}, true},
      {Bundle("ab c", true, true), false, false, {}, {"invalid uuid"}, true},
      {Bundle("abc", false, true), false, false, {}, {"missing transform"}, false},
      {Bundle("not-hex-X", false, true), false, false, {}, {"invalid uuid"}, false},
      // What the element holds is not looked into: one that holds only what is kept
      // and passed on is an element like any other.
      {WithData("abc", true, false, false), true, true, {}, {}, true},
      {WithData("abc", true, true, false), true, true, {}, {}, true},
      {WithData("abc", true, false, true), true, true, {}, {}, true},
      {WithData("abc", true, true, true), true, true, {}, {}, true},
      {WithData("abc", false, false, false), false, false, {}, {"missing transform"}, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.bundle.ShortDebugString());
    testing::LogCapture log;
    EXPECT_EQ(ValidateElementBundle(c.bundle), c.bundle_ok);
    EXPECT_EQ(ValidateHeldElementBundle(c.bundle), c.held_ok);
    // The two calls above have logged their own refusals. Without this, the columns for
    // ValidateAdd would see those as well.
    log.Clear();
    EXPECT_EQ(ValidateAdd(c.bundle), c.add_ok);
    EXPECT_EQ(log.Messages(orel::base::kWarning), c.warnings);
    EXPECT_EQ(log.Messages(orel::base::kError), c.errors);
  }
}

// The number of transforms is free of the number of uuids, so that rows can make them disagree.
proto::ElementMutation Mutation(std::vector<std::string> uuids, int transforms) {
  proto::ElementMutation m;
  for (const auto& u : uuids) m.add_uuids(u);
  for (int i = 0; i < transforms; ++i) m.add_transforms()->set_tx(static_cast<float>(i));
  return m;
}

// The two error columns differ where a uuid is malformed but not empty. "not-hex-X" named twice
// fails at index 0 in the strict form, by its syntax, and at index 1 in the held form, which
// accepts the first and finds the second a duplicate.
TEST(ProtoValidatorsTest, MutationTable) {
  const struct {
    proto::ElementMutation mutation;
    bool ok;
    std::vector<std::string> errors;
    // ValidateHeldElementMutation: the same, but any uuid but "" (its error, if any).
    std::vector<std::string> held_errors;
  } kCases[] = {
      {Mutation({}, 0), false, {"Got bad ElementMutation, invalid size"},
       {"Got bad ElementMutation, invalid size"}},
      {Mutation({}, 1), false, {"Got bad ElementMutation, invalid size"},
       {"Got bad ElementMutation, invalid size"}},
      // The count test comes before the uuid test.
      {Mutation({"a", "x!"}, 3), false, {"Got bad ElementMutation, mismatched size"},
       {"Got bad ElementMutation, mismatched size"}},
      {Mutation({"a", "b"}, 1), false, {"Got bad ElementMutation, mismatched size"},
       {"Got bad ElementMutation, mismatched size"}},
      {Mutation({"a", "b", "c!"}, 3), false, {"Invalid uuid in mutation at index 2"}, {}},
      {Mutation({"a", "", "c"}, 3), false, {"Invalid uuid in mutation at index 1"},
       {"Invalid uuid in mutation at index 1"}},
      {Mutation({"a", "b", "c"}, 3), true, {}, {}},
      // One uuid twice: refused, so storage and scene cannot keep different transforms.
      {Mutation({"a", "b", "a"}, 3), false, {"Duplicate uuid in mutation at index 2"},
       {"Duplicate uuid in mutation at index 2"}},
      {Mutation({"not-hex-X", "not-hex-X"}, 2), false, {"Invalid uuid in mutation at index 0"},
       {"Duplicate uuid in mutation at index 1"}},
      {Mutation({"A-1"}, 1), true, {}, {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.mutation.ShortDebugString());
    testing::LogCapture log;
    EXPECT_EQ(ValidateElementMutation(c.mutation), c.ok);
    EXPECT_EQ(log.Messages(orel::base::kError), c.errors);
    log.Clear();
    // An empty list of held errors stands for acceptance, because a refusal logs exactly one error
    // and an accepted mutation none.
    EXPECT_EQ(ValidateHeldElementMutation(c.mutation), c.held_errors.empty());
    EXPECT_EQ(log.Messages(orel::base::kError), c.held_errors);
  }
}

}  // namespace
}  // namespace corvane
