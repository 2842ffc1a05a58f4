/*
 * Exercises Var and its array, dictionary and array buffer forms through their public methods
 * alone. The container tests write through one handle and read through another, because a copy
 * made by way of a plain Var refers to the same contents. They also build each container form from
 * a Var of another kind, which must give an empty stand-alone object and not fail. The remaining
 * tests pin the debug text, the number conversions and strict equality, where kinds are kept
 * apart.
 */
#include "platform/kx/var.h"

#include <cmath>
#include <limits>
#include <string>

#include "gmock/gmock.h"
#include "gtest/gtest.h"

namespace kx {
namespace {

TEST(VarTest, DebugStringsHaveTheHostForms) {
  struct Case {
    Var var;
    std::string text;
  };
  // The text shows the kind as well as the value: 42 prints without a fraction, while 1.5 gets six
  // decimals. Strings alone use angle brackets and quotes. Objects and resources print no number,
  // so the 3 and the 9 do not appear.
  const Case cases[] = {
      {Var(), "Var(UNDEFINED)"},
      {Var(Var::Null()), "Var(NULL)"},
      {Var(true), "Var(true)"},
      {Var(false), "Var(false)"},
      {Var(42), "Var(42)"},
      {Var(-7), "Var(-7)"},
      {Var(1.5), "Var(1.500000)"},
      {Var(-0.25), "Var(-0.250000)"},
      {Var("abc"), "Var<'abc'>"},
      {Var(""), "Var<''>"},
      {Var::Object(3), "Var(OBJECT)"},
      {VarArray(), "Var(ARRAY)"},
      {VarDictionary(), "Var(DICTIONARY)"},
      {VarArrayBuffer(4), "Var(ARRAY_BUFFER)"},
      {Var::Resource(9), "Var(RESOURCE)"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.var.DebugString(), c.text);
}

TEST(VarTest, LongDebugStringsAreCutToTheWrapperBuffer) {
  // "Var<'" + 248 characters + "'>" is 255 bytes: it fits as it is.
  const std::string fits(248, 'a');
  EXPECT_EQ(Var(fits).DebugString(), "Var<'" + fits + "'>");
  // One more character does not: 252 bytes of the text, then "...".
  const std::string too_long(249, 'b');
  const std::string text = Var(too_long).DebugString();
  EXPECT_EQ(text.size(), 255u);
  // The 252 kept bytes are the five of "Var<'" plus 247 of the text, so the closing "'>" is lost
  // together with two characters of the string.
  EXPECT_EQ(text, "Var<'" + std::string(247, 'b') + "...");
  // A huge double in "%f" form is cut the same way.
  const std::string huge = Var(1e300).DebugString();
  // 1e300 has 301 digits before the point; with "Var(", the point, six decimals and ")" the full
  // text would take 313 bytes.
  EXPECT_EQ(huge.size(), 255u);
  EXPECT_EQ(huge.substr(0, 5), "Var(1");
  EXPECT_EQ(huge.substr(252), "...");
}

TEST(VarTest, ConversionsFollowTheHostRules) {
  struct Case {
    Var var;
    int32_t as_int;
    double as_double;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // AsInt drops the fraction toward zero, so -3.9 gives -3, and holds values beyond the int32
  // range at the nearest limit. Strings, bools and undefined convert to zero; "7" is not parsed.
  const Case cases[] = {
      {Var(12), 12, 12.0},
      {Var(3.9), 3, 3.9},
      {Var(-3.9), -3, -3.9},
      {Var(2147483647.5), 2147483647, 2147483647.5},
      {Var(1e20), std::numeric_limits<int32_t>::max(), 1e20},
      {Var(-1e20), std::numeric_limits<int32_t>::min(), -1e20},
      {Var("7"), 0, 0.0},
      {Var(true), 0, 0.0},
      {Var(), 0, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.var.DebugString());
    EXPECT_EQ(c.var.AsInt(), c.as_int);
    EXPECT_EQ(c.var.AsDouble(), c.as_double);
  }
  // NaN stays out of the table because it compares unequal to itself, so EXPECT_EQ on the double
  // could not pass.
  EXPECT_EQ(Var(nan).AsInt(), 0);
  EXPECT_TRUE(std::isnan(Var(nan).AsDouble()));
  EXPECT_EQ(Var(5).AsString(), "");
  EXPECT_EQ(Var("text").AsString(), "text");
  EXPECT_TRUE(Var(true).AsBool());
  EXPECT_FALSE(Var(1).AsBool());
  EXPECT_TRUE(Var(1).is_number());
  EXPECT_TRUE(Var(1.0).is_number());
  EXPECT_FALSE(Var("1").is_number());
}

TEST(VarArrayTest, SharesElementsAndReadsUndefinedPastTheEnd) {
  VarArray array;
  EXPECT_EQ(array.GetLength(), 0u);
  EXPECT_TRUE(array.Get(0).is_undefined());
  // Setting index 2 of an empty array grows it to three elements; the skipped ones read as
  // undefined.
  EXPECT_TRUE(array.Set(2, Var("c")));
  EXPECT_EQ(array.GetLength(), 3u);
  EXPECT_TRUE(array.Get(0).is_undefined());
  EXPECT_EQ(array.Get(2).AsString(), "c");
  EXPECT_TRUE(array.Get(3).is_undefined());

  // A copy through a plain Var refers to the same array.
  const Var as_var = array;
  VarArray again(as_var);
  again.Set(0, Var(1));
  EXPECT_EQ(array.Get(0).AsInt(), 1);
  array.SetLength(1);
  EXPECT_EQ(again.GetLength(), 1u);

  // Any other kind gives an array of no elements that belongs to nothing.
  const Var text("not an array");
  VarArray none(text);
  EXPECT_EQ(none.GetLength(), 0u);
  none.Set(0, Var(5));
  EXPECT_EQ(text.AsString(), "not an array");
}

TEST(VarDictionaryTest, KeepsInsertionOrderAndNeedsStringKeys) {
  VarDictionary dictionary;
  dictionary.Set("event_type", Var("exit"));
  dictionary.Set("b", Var(2));
  dictionary.Set("a", Var(1));
  dictionary.Set("b", Var(3));  // replaces in place
  // A key that is not a string is refused, and the size stays at three.
  EXPECT_FALSE(dictionary.Set(Var(4), Var(4)));
  EXPECT_EQ(dictionary.GetSize(), 3u);
  const VarArray keys = dictionary.GetKeys();
  ASSERT_EQ(keys.GetLength(), 3u);
  EXPECT_EQ(keys.Get(0).AsString(), "event_type");
  EXPECT_EQ(keys.Get(1).AsString(), "b");
  EXPECT_EQ(keys.Get(2).AsString(), "a");
  EXPECT_EQ(dictionary.Get("b").AsInt(), 3);
  EXPECT_TRUE(dictionary.HasKey("a"));
  EXPECT_FALSE(dictionary.HasKey("z"));
  EXPECT_TRUE(dictionary.Get("z").is_undefined());
  EXPECT_TRUE(dictionary.Get(Var(1)).is_undefined());
  dictionary.Delete("b");
  EXPECT_FALSE(dictionary.HasKey("b"));

  // Braces are needed here: with parentheses the line would declare a function.
  VarDictionary shared{Var(dictionary)};
  shared.Set("c", Var(true));
  EXPECT_TRUE(dictionary.Get("c").AsBool());
  VarDictionary from_array{Var(VarArray())};
  EXPECT_EQ(from_array.GetSize(), 0u);
}

TEST(VarArrayBufferTest, MapsSharedBytesAndNestsMaps) {
  VarArrayBuffer buffer(4);
  EXPECT_EQ(buffer.ByteLength(), 4u);
  auto* bytes = static_cast<uint8_t*>(buffer.Map());
  ASSERT_NE(bytes, nullptr);
  // The OR is zero only if all four bytes are zero, so a new buffer starts cleared.
  EXPECT_EQ(bytes[0] | bytes[1] | bytes[2] | bytes[3], 0);
  bytes[3] = 0xAB;
  VarArrayBuffer other{Var(buffer)};
  auto* again = static_cast<uint8_t*>(other.Map());
  EXPECT_EQ(again, bytes);
  EXPECT_EQ(again[3], 0xAB);
  // The count belongs to the shared buffer, so one Map through each handle adds up to two.
  EXPECT_EQ(buffer.map_count(), 2);
  other.Unmap();
  buffer.Unmap();
  buffer.Unmap();  // an extra unmap changes nothing
  EXPECT_EQ(buffer.map_count(), 0);

  VarArrayBuffer empty(0);
  EXPECT_EQ(empty.ByteLength(), 0u);
  // An empty buffer still maps to a non-null pointer, which tells it apart from a Var that is no
  // buffer at all.
  EXPECT_NE(empty.Map(), nullptr);
  empty.Unmap();

  VarArrayBuffer not_a_buffer{Var("bytes")};
  EXPECT_EQ(not_a_buffer.ByteLength(), 0u);
  EXPECT_EQ(not_a_buffer.Map(), nullptr);
  not_a_buffer.Unmap();
}

TEST(VarTest, StrictEqualityComparesContainersByIdentity) {
  VarArray a;
  VarArray b;
  EXPECT_TRUE(a.StrictlyEquals(Var(a)));
  // Both arrays are empty, yet they differ because they are separate objects.
  EXPECT_FALSE(a.StrictlyEquals(b));
  EXPECT_TRUE(Var("x").StrictlyEquals(Var(std::string("x"))));
  // An integer and a double of the same value are different kinds, so they are not strictly equal.
  EXPECT_FALSE(Var(1).StrictlyEquals(Var(1.0)));
}

}  // namespace
}  // namespace kx
