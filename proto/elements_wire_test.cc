// Wire form of the element messages: field numbers, wire types, packed runs,
// unused numbers and enum ranges that stored elements and the page depend on.

#include <vector>

#include "gtest/gtest.h"
#include "proto/elements.pb.h"
#include "proto/wire_test_util.h"

namespace corvane {
namespace proto {
namespace {

using testing::ExpectParse;
using testing::ExpectWire;
using testing::Parse;
using testing::ParseCase;
using testing::Wire;
using testing::WireCase;

// Pins the bytes that the accessors produce, so a changed field number, wire type or packing
// option fails here before it makes stored elements unreadable.
TEST(ElementsWireTest, MessagesBuiltThroughAccessorsHaveTheirExactEncoding) {
  // The hex follows the protobuf wire format: a tag is the field number times 8 plus the wire
  // type, and fields are written in ascending number whatever the order of the setter calls.
  const std::vector<WireCase> cases = {
      Wire<CallbackFlags>(
          "CallbackFlags: three bools",
          [](CallbackFlags& m) {
            m.set_include_compressed(true);
            m.set_include_uncompressed(true);
            m.set_include_input_points(true);
          },
          "08 01 10 01 18 01"),
      Wire<SourceDetails>(
          "SourceDetails: origin enum and host data",
          [](SourceDetails& m) {
            m.set_origin(SourceDetails::HOST);
            // 300 is 2 * 128 + 44, so the low seven bits with the continuation bit give AC and the
            // rest gives 02.
            m.set_host_data(300);
          },
          "08 02 10 AC 02"),
      Wire<SourceDetails>(
          "SourceDetails: origin set to its default is written",
          [](SourceDetails& m) { m.set_origin(SourceDetails::ENGINE_INTERNAL); }, "08 00"),
      Wire<BackgroundImageInfo>(
          "BackgroundImageInfo: uri and bounds at 1 and 3",
          [](BackgroundImageInfo& m) {
            m.set_uri("bg");
            // The bounds have only max_x set, which is field 2 of the rectangle, hence the inner
            // tag 15. Number 2 of the outer message is skipped.
            m.mutable_first_instance_bounds()->set_max_x(1.0f);
          },
          "0A 02 62 67 1A 05 15 00 00 80 3F"),
      Wire<Border>(
          "Border: uri and fixed 32-bit scale",
          [](Border& m) {
            m.set_uri("b");
            // A float takes a fixed four bytes, lowest first: 2.0f is 0x40000000 and is written as
            // 00 00 00 40.
            m.set_scale(2.0f);
          },
          "0A 01 62 15 00 00 00 40"),
      Wire<GridInfo>(
          "GridInfo: uri, rgba, size, origin",
          [](GridInfo& m) {
            m.set_uri("g");
            // The color is a plain varint, and 0x11223344 has more than 28 bits, so it takes five
            // bytes where a fixed field would take four.
            m.set_rgba(0x11223344u);
            m.set_size(4.0f);
            m.mutable_origin()->set_x(-1.0f);
          },
          "0A 01 67 10 C4 E6 88 89 01 1D 00 00 80 40 22 05 0D 00 00 80 BF"),
      Wire<GridInfo>(
          "GridInfo: rgba set to its default is written",
          [](GridInfo& m) { m.set_rgba(0xFFFFFFFFu); }, "10 FF FF FF FF 0F"),
      Wire<LOD>(
          "LOD: threshold and blob",
          [](LOD& m) {
            m.set_max_coverage_percentage(1.0f);
            m.set_ctm_blob(std::string("ab"));
          },
          "0D 00 00 80 3F 12 02 61 62"),
      Wire<Stroke>(
          "Stroke: solid opaque white",
          [](Stroke& m) {
            m.set_shader_type(Stroke::SOLID_COLORED);
            // All 32 bits are set: four bytes of FF carry 28 of them and 0F carries the last four.
            m.set_rgba(0xFFFFFFFFu);
          },
          "08 02 20 FF FF FF FF 0F"),
      Wire<Stroke>(
          "Stroke: x_deltas packed and zig-zag coded",
          [](Stroke& m) {
            // Zig-zag coding maps small numbers of either sign to small varints: 5 becomes 10 (0A)
            // and -3 becomes 5. Both share one tag, 2A, and a length of two bytes.
            m.add_x_deltas(5);
            m.add_x_deltas(-3);
          },
          "2A 02 0A 05"),
      Wire<Stroke>(
          "Stroke: every field in number order",
          [](Stroke& m) {
            // 5000000000 does not fit in 32 bits, so this value also shows that the start time is
            // a 64-bit field.
            m.set_start_time_ms(5000000000u);
            m.mutable_transform()->set_tx(10.0f);
            m.add_time_deltas_ms(0);
            // Time deltas are packed but not zig-zag coded: 300 is AC 02 here, while in y_deltas
            // the value 64 is doubled to 128 and becomes 80 01.
            m.add_time_deltas_ms(300);
            m.add_y_deltas(-1);
            m.add_y_deltas(64);
            // The nested length 09 is five bytes for the threshold and four for the blob. The
            // setters run out of order, yet the LOD lands between the shader type and the y
            // deltas.
            LOD* lod = m.add_lods();
            lod->set_max_coverage_percentage(1.0f);
            lod->set_ctm_blob(std::string("ab"));
            m.set_shader_type(Stroke::VERTEX_COLORED);
          },
          "08 01 1A 09 0D 00 00 80 3F 12 02 61 62 32 03 01 80 01 3A 03 00 AC 02"
          " 42 05 0D 00 00 20 41 48 80 E4 97 D0 12"),
      Wire<Stroke>(
          "Stroke: a negative time delta is its 32-bit two's complement",
          [](Stroke& m) {
            m.add_time_deltas_ms(0);
            // The field is unsigned, so a step of -1 must be given as 0xFFFFFFFF. It costs five
            // bytes, and a reader has to convert it back to a signed value.
            m.add_time_deltas_ms(0xFFFFFFFFu);
          },
          "3A 06 00 FF FF FF FF 0F"),
      Wire<UncompressedStroke>(
          "UncompressedStroke: one entry per outline point",
          [](UncompressedStroke& m) {
            m.add_outline()->set_x(1.0f);
            // A point with no coordinates is still an entry and is written as 0A 00, so the number
            // of outline points survives.
            m.add_outline();
            m.set_rgba(0xFFu);
          },
          "0A 05 0D 00 00 80 3F 0A 00 10 FF 01"),
      Wire<UncompressedStroke>(
          "UncompressedStroke: empty outline, rgba alone",
          [](UncompressedStroke& m) { m.set_rgba(0); }, "10 00"),
      Wire<AffineTransform>(
          "AffineTransform: all five fields, 25 bytes",
          [](AffineTransform& m) {
            // The calls run from field 5 down to field 1, so the bytes prove the numbering tx, ty,
            // scale_x, scale_y, rotation. Five fields of a tag and four bytes make the 25 bytes.
            m.set_rotation(0.25f);
            m.set_scale_y(0.5f);
            m.set_scale_x(-1.0f);
            m.set_ty(2.0f);
            m.set_tx(1.0f);
          },
          "0D 00 00 80 3F 15 00 00 00 40 1D 00 00 80 BF 25 00 00 00 3F 2D 00 00 80 3E"),
      Wire<Point>("Point: only y", [](Point& m) { m.set_y(2.0f); }, "15 00 00 00 40"),
      Wire<Point>(
          "Point: x and y",
          [](Point& m) {
            m.set_x(-2.5f);
            m.set_y(100.0f);
          },
          "0D 00 00 20 C0 15 00 00 C8 42"),
      Wire<Element>(
          "Element: fields 4, 5, 6, 9, 10",
          [](Element& m) {
            // Empty parts are written too, each as a tag and a zero length. Numbers 1 to 3, 7 and
            // 8 are not in use by this message; the parse test below shows what happens when they
            // arrive.
            m.mutable_attributes();
            m.mutable_path();
            m.mutable_stroke();
            m.set_format_version(1);
            m.set_opaque_text("t");
          },
          "22 01 74 28 01 32 00 4A 00 52 00"),
      Wire<ElementAttributes>(
          "ElementAttributes: all four flags written",
          [](ElementAttributes& m) {
            // False is written when it was set explicitly, so a reader can tell a flag that was
            // turned off from one that was left out.
            m.set_selectable(false);
            m.set_erasable(false);
            m.set_pushable_a(true);
            m.set_pushable_b(true);
          },
          "08 00 10 00 18 01 20 01"),
      Wire<UncompressedElement>(
          "UncompressedElement: stroke",
          [](UncompressedElement& m) { m.mutable_stroke(); }, "0A 00"),
      Wire<ElementMutation>(
          "ElementMutation: uuids then transforms, one entry each",
          [](ElementMutation& m) {
            m.add_uuids("a");
            m.add_uuids("b");
            // The empty transform holds the place that pairs with "a", so that the ty of 2 belongs
            // to "b". Dropping it would shift the pairing.
            m.add_transforms();
            m.add_transforms()->set_ty(2.0f);
          },
          "0A 01 61 0A 01 62 12 00 12 05 15 00 00 00 40"),
      Wire<ElementIdList>(
          "ElementIdList: empty uuid kept as an entry",
          [](ElementIdList& m) {
            m.add_uuids("x");
            // An empty string in a repeated field is an entry like any other and is written as 0A
            // 00.
            m.add_uuids("");
          },
          "0A 01 78 0A 00"),
      Wire<ElementBundle>(
          "ElementBundle: fields 1 to 4",
          [](ElementBundle& m) {
            m.mutable_uncompressed_element();
            m.mutable_transform();
            m.mutable_element();
            m.set_uuid("u");
          },
          "0A 01 75 12 00 1A 00 22 00"),
      Wire<Path>(
          "Path: repeated fields unpacked, doubles, end cap",
          [](Path& m) {
            // These lists are written with a tag before each entry, unlike the deltas of Stroke.
            // MOVE_TO and CLOSE come out as 08 01 08 05.
            m.add_segment_types(Path::MOVE_TO);
            m.add_segment_types(Path::CLOSE);
            m.add_segment_counts(1);
            m.add_segment_counts(300);
            // Coordinates are doubles of eight bytes, tag 19, and not the 32-bit floats used by
            // Point. Both values here are exact in binary, so the bytes are fixed.
            m.add_segment_args(0.5);
            m.add_segment_args(-3.25);
            m.set_radius(2.0);
            m.set_stroke_rgba(0xFFu);
            m.set_end_cap(Path::BUTT);
            // A fill color of zero is still written, as 38 00, because it was set.
            m.set_fill_rgba(0);
          },
          "08 01 08 05 10 01 10 AC 02 19 00 00 00 00 00 00 E0 3F"
          " 19 00 00 00 00 00 00 0A C0 21 00 00 00 00 00 00 00 40 28 FF 01 30 01 38 00"),
      // Fields whose values above look alike, told apart so that two fields
      // exchanging their numbers changes the bytes.
      Wire<CallbackFlags>(
          "CallbackFlags: compressed on, uncompressed off, input points absent",
          [](CallbackFlags& m) {
            // On, off and absent give three different results: 08 01, 10 00 and no bytes at all.
            m.set_include_compressed(true);
            m.set_include_uncompressed(false);
          },
          "08 01 10 00"),
      Wire<ElementAttributes>(
          "ElementAttributes: selectable off and pushable_a on alone",
          [](ElementAttributes& m) {
            m.set_selectable(false);
            m.set_pushable_a(true);
          },
          "08 00 18 01"),
      Wire<Element>(
          "Element: stroke, path and attributes apart",
          [](Element& m) {
            // Each part carries one inner field of its own: 08 01 in the stroke, 10 02 in the path
            // and 08 00 in the attributes.
            m.mutable_stroke()->set_shader_type(Stroke::VERTEX_COLORED);
            m.mutable_path()->add_segment_counts(2);
            m.mutable_attributes()->set_selectable(false);
          },
          "32 02 08 01 4A 02 10 02 52 02 08 00"),
      Wire<ElementBundle>(
          "ElementBundle: element, transform and uncompressed element apart",
          [](ElementBundle& m) {
            m.mutable_element()->set_format_version(1);
            m.mutable_transform()->set_tx(1.0f);
            // The uncompressed element holds an empty stroke, so its content 0A 00 differs from
            // that of the element and the transform.
            m.mutable_uncompressed_element()->mutable_stroke();
          },
          "12 02 28 01 1A 05 0D 00 00 80 3F 22 02 0A 00"),
  };
  for (const WireCase& c : cases) ExpectWire(c);
}

// Covers the reading side: each case parses the first hex text, runs its checks, then compares the
// rewritten message with the second. Data the message does not know must come back out, if in
// another place.
TEST(ElementsWireTest, PeerBytesParseWithUnusedNumbersAndBadEnumsKept) {
  const std::vector<ParseCase> cases = {
      Parse<Stroke>(
          "x_deltas given unpacked are read and written back packed", "28 0A 28 05",
          [](const Stroke& m) {
            // Tag 28 is field 5 as a single varint, sent twice. Both forms are read into the same
            // list, but writing uses the packed one.
            ASSERT_EQ(m.x_deltas_size(), 2);
            EXPECT_EQ(m.x_deltas(0), 5);
            EXPECT_EQ(m.x_deltas(1), -3);
          },
          "2A 02 0A 05"),
      Parse<Stroke>(
          "unpacked y and time entries append to packed runs", "32 01 02 30 03 38 07 3A 01 09",
          [](const Stroke& m) {
            // Entries are kept in order of arrival whichever form they came in. Here y gets a
            // packed entry and then a single one, time the reverse. The y bytes 02 and 03 decode
            // to 1 and -2.
            ASSERT_EQ(m.y_deltas_size(), 2);
            EXPECT_EQ(m.y_deltas(0), 1);
            EXPECT_EQ(m.y_deltas(1), -2);
            ASSERT_EQ(m.time_deltas_ms_size(), 2);
            EXPECT_EQ(m.time_deltas_ms(0), 7u);
            EXPECT_EQ(m.time_deltas_ms(1), 9u);
          },
          "32 02 02 03 3A 02 07 09"),
      Parse<Stroke>(
          "shader type 7 reads as absent and is written after the known fields",
          "08 07 20 01",
          [](const Stroke& m) {
            // The accessor still returns a usable default for the unknown value, so only
            // has_shader_type shows that nothing valid was read. The 08 07 moves behind the color
            // when written.
            EXPECT_FALSE(m.has_shader_type());
            EXPECT_EQ(m.shader_type(), Stroke::NO_SHADER);
            EXPECT_EQ(m.rgba(), 1u);
          },
          "20 01 08 07"),
      Parse<Stroke>(
          "an out-of-range shader type leaves the earlier valid one", "08 04 08 05",
          [](const Stroke& m) { EXPECT_EQ(m.shader_type(), Stroke::TEXTURED); }, "08 04 08 05"),
      Parse<Stroke>(
          "field 2 is not a field of the stroke", "12 01 78 08 02",
          [](const Stroke& m) {
            // The one-byte text under number 2 is not mistaken for an LOD, which lives at 3. It is
            // kept and written after the shader type.
            EXPECT_EQ(m.shader_type(), Stroke::SOLID_COLORED);
            EXPECT_EQ(m.lods_size(), 0);
          },
          "08 02 12 01 78"),
      Parse<Element>(
          "numbers 1, 2, 3, 7 and 8 are kept as unknown fields in arrival order",
          "08 01 12 01 61 1D 00 00 80 3F 38 02 42 00 28 01",
          [](const Element& m) {
            // The unknown entries use varint, length and fixed 32-bit forms, so the reader has to
            // skip each by its wire type to reach 28 01 at the end. That known field is then
            // written first.
            EXPECT_EQ(m.format_version(), 1u);
            EXPECT_FALSE(m.has_stroke());
            EXPECT_FALSE(m.has_path());
            EXPECT_FALSE(m.has_attributes());
            EXPECT_FALSE(m.has_opaque_text());
          },
          "28 01 08 01 12 01 61 1D 00 00 80 3F 38 02 42 00"),
      Parse<BackgroundImageInfo>(
          "field 2 of the background image is unknown", "12 01 7A 0A 01 75",
          [](const BackgroundImageInfo& m) {
            EXPECT_EQ(m.uri(), "u");
            EXPECT_FALSE(m.has_first_instance_bounds());
          },
          "0A 01 75 12 01 7A"),
      Parse<SourceDetails>(
          "origin 5 reads as absent, host data kept", "08 05 10 01",
          [](const SourceDetails& m) {
            // The default equals a real origin, so code that must tell an unknown origin from an
            // internal one has to ask has_origin.
            EXPECT_FALSE(m.has_origin());
            EXPECT_EQ(m.origin(), SourceDetails::ENGINE_INTERNAL);
            EXPECT_EQ(m.host_data(), 1u);
          },
          "10 01 08 05"),
      Parse<Path>(
          "segment type 6 is left out of the list and kept unpacked as unknown",
          "08 01 08 06 08 02 10 01",
          [](const Path& m) {
            // The 6 is taken out of the middle, so LINE_TO moves up to index 1. The counts are not
            // adjusted to match, which matters to code that walks both lists together.
            ASSERT_EQ(m.segment_types_size(), 2);
            EXPECT_EQ(m.segment_types(0), Path::MOVE_TO);
            EXPECT_EQ(m.segment_types(1), Path::LINE_TO);
            EXPECT_EQ(m.segment_counts_size(), 1);
          },
          "08 01 08 02 10 01 08 06"),
      Parse<Path>(
          "packed types, counts and coordinates are accepted and written unpacked",
          "0A 02 01 05 12 02 01 02 1A 10 00 00 00 00 00 00 F8 3F 00 00 00 00 00 00 C0 3F",
          [](const Path& m) {
            ASSERT_EQ(m.segment_types_size(), 2);
            EXPECT_EQ(m.segment_types(1), Path::CLOSE);
            ASSERT_EQ(m.segment_counts_size(), 2);
            EXPECT_EQ(m.segment_counts(1), 2u);
            // The length 10 in hex is 16 bytes, exactly two doubles. On writing, each gets its own
            // tag 19 again.
            ASSERT_EQ(m.segment_args_size(), 2);
            EXPECT_EQ(m.segment_args(0), 1.5);
            EXPECT_EQ(m.segment_args(1), 0.125);
          },
          "08 01 08 05 10 01 10 02 19 00 00 00 00 00 00 F8 3F 19 00 00 00 00 00 00 C0 3F"),
      Parse<Path>(
          "end cap 0 does not exist: the default ROUND stays", "30 00",
          [](const Path& m) {
            // The default of this enum is not its zero value: an absent or unknown cap reads as
            // ROUND. The 30 00 that comes back out is the kept unknown entry.
            EXPECT_FALSE(m.has_end_cap());
            EXPECT_EQ(m.end_cap(), Path::ROUND);
          },
          "30 00"),
      Parse<ElementBundle>(
          "a bundle without uuid keeps element and transform", "12 02 28 01 1A 00",
          [](const ElementBundle& m) {
            EXPECT_FALSE(m.has_uuid());
            EXPECT_EQ(m.element().format_version(), 1u);
            // The transform arrives as 1A 00, with no fields inside, and still counts as present;
            // its values then read as their defaults.
            EXPECT_TRUE(m.has_transform());
          },
          "12 02 28 01 1A 00"),
  };
  for (const ParseCase& c : cases) ExpectParse(c);
}

}  // namespace
}  // namespace proto
}  // namespace corvane
