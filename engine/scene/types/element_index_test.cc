/*
 * Runs the index through scripted and random changes and compares what it reports with an expected
 * order, written out by hand or kept in a plain list. The typed tests run once with ElementId keys
 * and once with strings, and get their keys from the helpers below, so one body serves both. Reads
 * are placed with care between changes, because a read is what brings a stale cache up to date,
 * and the rebuild counter shows how often that happened. The death tests at the end cover keys
 * that break a method's precondition and check the text of the failure.
 */
#include "engine/scene/types/element_index.h"

#include <algorithm>
#include <iterator>
#include <list>
#include <random>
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
// 'A' gives serial 1, so 'P' is 16, 'Q' 17, 'R' 18 and 'S' 19, the numbers the death tests expect
// in messages. Lower-case letters continue from 'a' at 33, so 'c' and 'C' are different keys.
template <>
ElementId MakeKey<ElementId>(char name) {
  return ElementId(ElementId::kPoly, static_cast<uint32_t>(name - 'A' + 1));
}
template <>
std::string MakeKey<std::string>(char name) {
  return std::string("uuid-") + name;
}
// The i-th of many keys.
template <typename Key>
Key KeyOf(int i);
// Serials from 1000 up stay clear of those MakeKey gives to letters, which end at 58 for 'z'.
template <>
ElementId KeyOf<ElementId>(int i) {
  return ElementId(ElementId::kPoly, static_cast<uint32_t>(1000 + i));
}
template <>
std::string KeyOf<std::string>(int i) {
  return "uuid-" + std::to_string(i);
}
// Goes through the index's own KeyText, so one expected message fits both key types.
template <typename Key>
std::string Text(char name) {
  return element_index_internal::KeyText(MakeKey<Key>(name));
}

// Each test gets a new fixture and so an empty index. In the typed tests the base class depends on
// the key type, which is why members are reached through this->.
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
    // When false, the caches stay stale into the next step and expected_order is not looked at.
    bool read_after;  // Read before the next step.
    std::string expected_order;
  };
  // Removing Q from SPQTR is not read, so U is added on top while the id cache is stale. AddToTop
  // then leaves the cache alone, and the read that follows must rebuild it with both changes,
  // giving SPTRU.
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
    // The position comes from the node, which AddToTop fills with the size before the addition: 0
    // for 'A', 25 for 'Z'.
    ASSERT_EQ(index.ZIndexOf(this->K(c)), static_cast<uint32_t>(c - 'A'));
  }
  EXPECT_EQ(index.id_cache_rebuilds(), 0u);

  // Any number of changes between two reads costs one rebuild.
  index.Remove(this->K('C'));
  // 'c' goes below the bottom key and becomes the new front.
  index.AddBelow(this->K('c'), this->K('A'));
  index.Remove(this->K('Z'));
  index.AddToTop(this->K('z'));
  EXPECT_EQ(index.GetIds().front(), this->K('c'));
  EXPECT_EQ(index.GetIds().back(), this->K('z'));
  // Two keys left and two came, so 26 are held and the top one is at 25.
  EXPECT_EQ(index.ZIndexOf(this->K('z')), 25u);
  // The first GetIds above did the rebuild; the later reads found the cache current.
  EXPECT_EQ(index.id_cache_rebuilds(), 1u);
}

TYPED_TEST(ElementIndexTest, EmptyIndexAndRemovingUnknownKeys) {
  auto& index = this->index_;
  EXPECT_TRUE(index.GetIds().empty());
  LogCapture log;
  // Of the three removals only this one and the last find no key and log; the middle one takes out
  // a held key silently.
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
  // The order is now a, d, b, c, which puts 'b' at position 2.
  index.AddBelow(this->K('d'), this->K('b'));
  std::vector<TypeParam> keys = this->Keys("cdab");
  index.SortByZIndex(&keys);
  EXPECT_EQ(keys, this->Keys("adbc"));
  EXPECT_EQ(index.OrderedIds(), this->Keys("adbc"));
  index.RefreshZIndexCache();
  EXPECT_EQ(index.position_cache().at(this->K('b')), 2u);

  index.Clear();
  EXPECT_TRUE(index.OrderedIds().empty());
  // Clear leaves the caches empty and current, so this addition appends to them directly and
  // starts again at position 0.
  index.AddToTop(this->K('x'));
  EXPECT_EQ(index.ZIndexOf(this->K('x')), 0u);
}

// Random additions on top, insertions below (mostly at a few spots, so that keys run out
// of room between their neighbours and are spread out) and removals, against a plain
// list: the order, the comparisons, the marks and the neighbours stay those of the list.
TYPED_TEST(ElementIndexTest, LabelsKeepTheOrderOfAPlainList) {
  auto& index = this->index_;
  std::list<TypeParam> expected;  // Bottom first.
  std::vector<TypeParam> held;
  // The fixed seed repeats the same run with the same standard library, so a failing step can be
  // reproduced.
  std::mt19937 random(11);
  // Gives a number from 0 to n - 1. n must not be 0, since n - 1 would wrap around.
  auto below = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
  auto key = [](int i) { return KeyOf<TypeParam>(i); };
  // Its ASSERTs return only from the lambda, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop
  // the test as well.
  auto check = [&](const std::string& what) {
    SCOPED_TRACE(what);
    ASSERT_EQ(index.size(), expected.size());
    ASSERT_EQ(index.GetIds(), std::vector<TypeParam>(expected.begin(), expected.end()));
    uint64_t last = 0;
    for (auto it = expected.begin(); it != expected.end(); ++it) {
      const uint64_t label = index.Label(*it);
      // The bottom key has no lower neighbour to compare with.
      if (it != expected.begin()) {
        ASSERT_LT(last, label);
      }
      last = label;
      TypeParam above;
      const bool has_above = index.KeyAbove(*it, &above);
      ASSERT_EQ(has_above, std::next(it) != expected.end());
      if (has_above) {
        ASSERT_EQ(above, *std::next(it));
      }
    }
  };
  int next = 0;
  TypeParam spot;  // Insertions go below the key inserted last, or below this one.
  for (int step = 0; step < 3000; ++step) {
    // Out of ten, 2 add on top, 6 insert below and 2 remove, so the index tends to grow. An empty
    // index must take the first branch, as the others pick a held key.
    const size_t op = held.empty() ? 0 : below(10);
    if (op < 2) {
      const TypeParam k = key(next++);
      index.AddToTop(k);
      expected.push_back(k);
      held.push_back(k);
    } else if (op < 8) {
      const TypeParam k = key(next++);
      // AddBelow needs a held key, so a spot that was removed is replaced; otherwise it changes
      // about one time in eight.
      if (below(8) == 0 || !index.Contains(spot)) spot = held[below(held.size())];
      index.AddBelow(k, spot);
      // A list inserts before the iterator, which is directly below when the front is the bottom.
      expected.insert(std::find(expected.begin(), expected.end(), spot), k);
      held.push_back(k);
      // When spot stays, the next key squeezes in between this one and spot, narrowing the same
      // gap again.
      if (below(2) == 0) spot = k;
    } else {
      const size_t i = below(held.size());
      index.Remove(held[i]);
      expected.remove(held[i]);
      // Comes last, because the two removals above still read held[i].
      held.erase(held.begin() + static_cast<std::ptrdiff_t>(i));
    }
    if (step % 97 == 0) {
      ASSERT_NO_FATAL_FAILURE(check("step " + std::to_string(step)));
    }
    if (held.size() < 2) continue;
    // Any two keys compare as their places in the list; a sort agrees with the list.
    const TypeParam a = held[below(held.size())], b = held[below(held.size())];
    const auto a_at = std::find(expected.begin(), expected.end(), a);
    // The search starts at a itself, so without a != b an equal pair would count as below.
    const bool a_below_b = a != b && std::find(a_at, expected.end(), b) != expected.end();
    ASSERT_EQ(index.IsBelow(a, b), a_below_b) << "step " << step;
    if (step % 13 == 0) {
      std::vector<TypeParam> some;
      std::vector<bool> marked(expected.size(), false);
      // Draws may repeat a key: the sort must keep each copy, while the marks set its position
      // once.
      for (int i = 0; i < 20; ++i) some.push_back(held[below(held.size())]);
      std::vector<TypeParam> sorted = some;
      index.SortByZIndex(&sorted);
      std::vector<TypeParam> in_list_order;
      size_t position = 0;
      for (const TypeParam& k : expected) {
        const size_t n = static_cast<size_t>(std::count(some.begin(), some.end(), k));
        in_list_order.insert(in_list_order.end(), n, k);
        marked[position++] = n != 0;
      }
      ASSERT_EQ(sorted, in_list_order) << "step " << step;
      ASSERT_EQ(index.OrderMarks(some), marked) << "step " << step;
    }
  }
  // The last periodic check is at step 2910, so this covers the changes after it.
  ASSERT_NO_FATAL_FAILURE(check("at the end"));
  // Without a relabel the run would pass without having tested the spreading of labels.
  EXPECT_GT(index.relabels(), 0u);
}

using ElementIndexDeathTest = ElementIndexTest<ElementId>;

TEST_F(ElementIndexDeathTest, FatalMisuse) {
  index_.AddToTop(K('P'));
  EXPECT_EXPECT_FAILS(index_.AddToTop(K('P')), "!Contains(id)");
  // P is also the key to insert below, but the check that the new key is not held comes first.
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

TEST_F(ElementIndexDeathTest, ComparingAKeyThatIsNotHeldIsFatal) {
  index_.AddToTop(K('P'));
  index_.AddToTop(K('Q'));
  index_.Remove(K('Q'));
  // P is held, so Q is the one named whichever side is looked up first.
  EXPECT_FATAL(index_.IsBelow(K('P'), K('Q')),
               ::corvane::testing::Literal("zindex lookup of unmapped id 17 in IsBelow"));
  std::vector<ElementId> keys = {K('Q'), K('P')};
  EXPECT_FATAL(index_.SortByZIndex(&keys),
               ::corvane::testing::Literal("zindex lookup of unmapped id 17 in SortByZIndex"));
  EXPECT_FATAL(index_.OrderMarks({K('R')}),
               ::corvane::testing::Literal("zindex lookup of unmapped id 18 in OrderMarks"));
}

// String keys appear in messages unchanged, where ElementId keys show their serial.
TEST(ElementIndexStringDeathTest, MessagesNameTheUuids) {
  ElementIndex<std::string> index;
  index.AddToTop("a-1");
  EXPECT_FATAL(index.AddBelow("b-2", "c-3"),
               ::corvane::testing::Literal("attempting to add id b-2 below unmapped id: c-3!"));
  EXPECT_FATAL(index.ZIndexOf("c-3"), ::corvane::testing::Literal("zindex lookup of unmapped id c-3"));
}

}  // namespace
}  // namespace corvane
