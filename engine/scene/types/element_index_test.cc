#include "engine/scene/types/element_index.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test_support/death_check.h"
#include "test_support/log_capture.h"

namespace corvane {
namespace {

using ::corvane::testing::LogCapture;

// Named keys P, Q, R, ... as either key type.
template <typename Key>
Key MakeKey(char name);
template <>
ElementId MakeKey<ElementId>(char name) {
  return ElementId(ElementId::kPoly, static_cast<uint32_t>(name - 'A' + 1));
}
template <>
std::string MakeKey<std::string>(char name) {
  return std::string("uuid-") + name;
}
template <typename Key>
std::string Text(char name) {
  return element_index_internal::KeyText(MakeKey<Key>(name));
}

template <typename Key>
class ElementIndexTest : public ::testing::Test {
 protected:
  Key K(char name) { return MakeKey<Key>(name); }
  std::vector<Key> Keys(const std::string& names) {
    std::vector<Key> keys;
    for (char c : names) keys.push_back(K(c));
    return keys;
  }
  ElementIndex<Key> index_;
};

using KeyTypes = ::testing::Types<ElementId, std::string>;
TYPED_TEST_SUITE(ElementIndexTest, KeyTypes);

TYPED_TEST(ElementIndexTest, SequenceOfChanges) {
  struct Step {
    enum Op { kTop, kBelow, kRemove } op;
    char key;
    char below;
    bool read_after;  // Read before the next step.
    std::string expected_order;
  };
  const std::vector<Step> steps = {
      {Step::kTop, 'P', 0, true, "P"},
      {Step::kTop, 'Q', 0, true, "PQ"},
      {Step::kTop, 'R', 0, true, "PQR"},
      {Step::kBelow, 'S', 'P', true, "SPQR"},
      {Step::kBelow, 'T', 'R', true, "SPQTR"},
      {Step::kRemove, 'Q', 0, false, ""},
      {Step::kTop, 'U', 0, true, "SPTRU"},
  };
  auto& index = this->index_;
  for (const Step& step : steps) {
    switch (step.op) {
      case Step::kTop: index.AddToTop(this->K(step.key)); break;
      case Step::kBelow: index.AddBelow(this->K(step.key), this->K(step.below)); break;
      case Step::kRemove: index.Remove(this->K(step.key)); break;
    }
    if (!step.read_after) continue;
    SCOPED_TRACE(std::string("after ") + step.key);
    EXPECT_EQ(index.GetIds(), this->Keys(step.expected_order));
    for (size_t i = 0; i < step.expected_order.size(); ++i) {
      EXPECT_EQ(index.ZIndexOf(this->K(step.expected_order[i])), i);
    }
    EXPECT_EQ(index.size(), step.expected_order.size());
  }
  EXPECT_FALSE(index.Contains(this->K('Q')));
  EXPECT_TRUE(index.Contains(this->K('U')));
}

TYPED_TEST(ElementIndexTest, AddingOnTopNeverRebuilds) {
  auto& index = this->index_;
  for (char c = 'A'; c <= 'Z'; ++c) {
    index.AddToTop(this->K(c));
    ASSERT_EQ(index.GetIds().back(), this->K(c));
    ASSERT_EQ(index.ZIndexOf(this->K(c)), static_cast<uint32_t>(c - 'A'));
  }
  EXPECT_EQ(index.id_cache_rebuilds(), 0u);

  // Any number of changes between two reads costs one rebuild.
  index.Remove(this->K('C'));
  index.AddBelow(this->K('c'), this->K('A'));
  index.Remove(this->K('Z'));
  index.AddToTop(this->K('z'));
  EXPECT_EQ(index.GetIds().front(), this->K('c'));
  EXPECT_EQ(index.GetIds().back(), this->K('z'));
  EXPECT_EQ(index.ZIndexOf(this->K('z')), 25u);
  EXPECT_EQ(index.id_cache_rebuilds(), 1u);
}

TYPED_TEST(ElementIndexTest, EmptyIndexAndRemovingUnknownKeys) {
  auto& index = this->index_;
  EXPECT_TRUE(index.GetIds().empty());
  LogCapture log;
  index.Remove(this->K('P'));
  index.AddToTop(this->K('P'));
  index.Remove(this->K('P'));
  index.Remove(this->K('P'));
  EXPECT_EQ(log.Messages(orel::base::kError),
            (std::vector<std::string>{"removing unmapped id: " + Text<TypeParam>('P') + "!",
                                      "removing unmapped id: " + Text<TypeParam>('P') + "!"}));
  EXPECT_TRUE(index.GetIds().empty());
}

TYPED_TEST(ElementIndexTest, SortClearAndOrderedIds) {
  auto& index = this->index_;
  for (char c : std::string("abc")) index.AddToTop(this->K(c));
  index.AddBelow(this->K('d'), this->K('b'));
  std::vector<TypeParam> keys = this->Keys("cdab");
  index.SortByZIndex(&keys);
  EXPECT_EQ(keys, this->Keys("adbc"));
  EXPECT_EQ(index.OrderedIds(), this->Keys("adbc"));
  index.RefreshZIndexCache();
  EXPECT_EQ(index.position_cache().at(this->K('b')), 2u);

  index.Clear();
  EXPECT_TRUE(index.OrderedIds().empty());
  index.AddToTop(this->K('x'));
  EXPECT_EQ(index.ZIndexOf(this->K('x')), 0u);
}

using ElementIndexDeathTest = ElementIndexTest<ElementId>;

TEST_F(ElementIndexDeathTest, FatalMisuse) {
  index_.AddToTop(K('P'));
  EXPECT_EXPECT_FAILS(index_.AddToTop(K('P')), "!Contains(id)");
  EXPECT_EXPECT_FAILS(index_.AddBelow(K('P'), K('P')), "!Contains(id_to_add)");
  EXPECT_FATAL(index_.AddBelow(K('S'), K('Q')),
               ::corvane::testing::Literal("attempting to add id 19 below unmapped id: 17! in "
                                           "AddBelow at element_index.h"));
  EXPECT_FATAL(index_.ZIndexOf(K('Q')),
               ::corvane::testing::Literal("zindex lookup of unmapped id 17 in ZIndexOf"));
  // A removed key is gone for ZIndexOf even before any read.
  index_.Remove(K('P'));
  EXPECT_FATAL(index_.ZIndexOf(K('P')),
               ::corvane::testing::Literal("zindex lookup of unmapped id 16"));
}

TEST(ElementIndexStringDeathTest, MessagesNameTheUuids) {
  ElementIndex<std::string> index;
  index.AddToTop("a-1");
  EXPECT_FATAL(index.AddBelow("b-2", "c-3"),
               ::corvane::testing::Literal("attempting to add id b-2 below unmapped id: c-3!"));
  EXPECT_FATAL(index.ZIndexOf("c-3"), ::corvane::testing::Literal("zindex lookup of unmapped id c-3"));
}

}  // namespace
}  // namespace corvane
