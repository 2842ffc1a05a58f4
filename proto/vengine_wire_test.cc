// Wire form of the command envelope, its parameters, input streams and tool
// events: the bytes the page sends and the engine reads.

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "proto/vengine.pb.h"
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

// Accepts exactly a T*: pins the message type of a mutable accessor.
template <typename T>
void Part(T*) {}

// The table holds messages built through setters with the bytes they must produce. Cases for
// single command parts are appended further down, and one loop at the end checks them all, so
// additions to either list need no further wiring.
TEST(VengineWireTest, MessagesBuiltThroughAccessorsHaveTheirExactEncoding) {
  std::vector<WireCase> cases = {
      Wire<Command>(
          "Command: the 29 parts and their types, 20 unused",
          [](Command& m) {
            // Each call does two jobs: the explicit template argument fails to compile if the
            // part's message type changes, and the mutable accessor marks the part present. All
            // parts coexist in the result, so setting one does not clear another as a oneof would.
            Part<Viewport>(m.mutable_viewport());
            Part<ToolParams>(m.mutable_tool_params());
            Part<AddPath>(m.mutable_add_path());
            Part<Rect>(m.mutable_camera_position());
            Part<Rect>(m.mutable_page_bounds());
            Part<ImageExport>(m.mutable_image_export());
            Part<FlagAssignment>(m.mutable_flag_assignment());
            Part<ElementMutation>(m.mutable_element_mutation());
            Part<AddElement>(m.mutable_add_element());
            Part<BackgroundImageInfo>(m.mutable_background_image());
            Part<BackgroundColor>(m.mutable_background_color());
            Part<OutOfBoundsColor>(m.mutable_out_of_bounds_color());
            Part<Border>(m.mutable_border());
            Part<VInputStream>(m.mutable_input_stream());
            Part<SequencePoint>(m.mutable_sequence_point());
            // From field 16 on, a tag needs two bytes: 16 times 8 plus 2 is 130, written 82 01.
            // Field 15 still fits in one, as 7A.
            Part<SetCallbackFlags>(m.mutable_set_callback_flags());
            Part<CameraBoundsConfig>(m.mutable_camera_bounds_config());
            // The NoArgCommand parts carry no data; presence alone conveys the request, so an
            // empty message must still be written.
            Part<NoArgCommand>(m.mutable_deselect_all());
            Part<ImageRect>(m.mutable_image_rect());
            // The tag goes from 9A 01 (field 19) to AA 01 (field 21), because number 20 has no
            // part. Giving 20 to a new part would change the expected bytes.
            Part<NoArgCommand>(m.mutable_clear());
            Part<NoArgCommand>(m.mutable_remove_all());
            Part<NoArgCommand>(m.mutable_undo());
            Part<NoArgCommand>(m.mutable_redo());
            Part<EvictImageData>(m.mutable_evict_image_data());
            Part<ReplaceElementsCommand>(m.mutable_replace_elements());
            Part<NoArgCommand>(m.mutable_commit_crop());
            Part<ElementAnimation>(m.mutable_element_animation());
            Part<GridInfo>(m.mutable_grid());
            Part<NoArgCommand>(m.mutable_remove_grid());
          },
          "0A 00 12 00 1A 00 22 00 2A 00 32 00 3A 00 42 00 4A 00 52 00 5A 00 62 00 6A 00"
          " 72 00 7A 00 82 01 00 8A 01 00 92 01 00 9A 01 00 AA 01 00 B2 01 00 BA 01 00"
          " C2 01 00 CA 01 00 D2 01 00 DA 01 00 E2 01 00 EA 01 00 F2 01 00"),
      Wire<Command>(
          "Command: only deselect_all", [](Command& m) { m.mutable_deselect_all(); },
          "92 01 00"),
      Wire<ReplaceElementsCommand>(
          "ReplaceElementsCommand: uuids and paths",
          [](ReplaceElementsCommand& m) {
            m.add_uuids_to_remove("a");
            m.add_uuids_to_remove("b");
            // A repeated message gets an entry even when empty, so this adds 12 00; the number of
            // paths survives although they hold nothing.
            m.add_paths_to_add();
          },
          "0A 01 61 0A 01 62 12 00"),
      Wire<EvictImageData>(
          "EvictImageData: uri", [](EvictImageData& m) { m.set_uri("u"); }, "0A 01 75"),
      Wire<Viewport>(
          "Viewport: two varints and a float",
          [](Viewport& m) {
            // Varints store seven bits per byte, lowest first, with the top bit meaning that more
            // follow. 1920 is 15 times 128 plus 0, so it becomes 80 0F; 1080 is 8 times 128 plus
            // 56, so it becomes B8 08.
            m.set_width(1920);
            m.set_height(1080);
            m.set_ppi(96.0f);
          },
          "08 80 0F 10 B8 08 1D 00 00 C0 42"),
      Wire<ImageExport>(
          "ImageExport: defaults set explicitly are written",
          [](ImageExport& m) {
            // 1024 equals the declared default and is still written, as 80 08, because the field
            // was set.
            m.set_max_dimension_pixels(1024);
            // The declared default is true, so this zero byte matters: if it were dropped, a
            // reader would see the background switched on.
            m.set_render_background(false);
          },
          "08 80 08 10 00"),
      Wire<LinearPathAnimation>(
          "LinearPathAnimation: double seconds, float dilation",
          [](LinearPathAnimation& m) {
            m.set_target_rgba(0xFFu);
            // The two times are doubles, with tags 11 and 21 and eight bytes each, while dilation
            // is a float with tag 1D and four bytes. Changing either width changes the wire type,
            // and old data would then no longer match the field.
            m.set_animation_seconds(1.5);
            m.set_dilation(2.0f);
            m.set_dilation_seconds(60.0);
          },
          "08 FF 01 11 00 00 00 00 00 00 F8 3F 1D 00 00 00 40"
          " 21 00 00 00 00 00 00 4E 40"),
      Wire<LineSize>(
          "LineSize: fields 7 to 9",
          [](LineSize& m) {
            // The first number in use is 7, giving tag 3D (7 times 8 plus 5). Numbers 1 to 6 are
            // not fields of this message, as the parse test below confirms.
            m.set_stroke_width(0.5f);
            m.set_units(LineSize::PERCENT_WORLD);
            m.set_large_size_range(true);
          },
          "3D 00 00 00 3F 40 04 48 01"),
      Wire<PusherToolParams>(
          "PusherToolParams: two bools",
          [](PusherToolParams& m) {
            m.set_include_pushable_a(true);
            m.set_include_pushable_b(true);
          },
          "08 01 10 01"),
      Wire<ToolParams>(
          "ToolParams: highest tool and brush values",
          [](ToolParams& m) {
            // CROP is 8 and the brush below is 11, the top of both ranges. Extending an enum
            // leaves these bytes alone, but renumbering its last value breaks them.
            m.set_tool(ToolParams::CROP);
            // A colour with its top bit set needs five varint bytes: 80 81 82 84 08. The field is
            // unsigned; a negative int32 with the same bits would take ten.
            m.set_rgba(0x80808080u);
            m.mutable_line_size();
            m.mutable_pusher_params();
            m.set_brush_type(ToolParams::SWITCHABLE_BALLPOINT_BRUSH);
            m.mutable_linear_path_animation();
          },
          "08 08 10 80 81 82 84 08 1A 00 22 00 28 0B 32 00"),
      Wire<FlagAssignment>(
          "FlagAssignment: page flag 9",
          [](FlagAssignment& m) {
            m.set_flag(FlagAssignment::FLIP_Y);
            m.set_enabled(true);
          },
          "08 09 10 01"),
      Wire<AddElement>(
          "AddElement: bundle and empty below_uuid",
          [](AddElement& m) {
            m.mutable_bundle();
            // Setting an empty string keeps it distinct from an absent one: a reader finds
            // below_uuid present with no characters, as 12 00.
            m.set_below_uuid("");
          },
          "0A 00 12 00"),
      Wire<OutOfBoundsColor>(
          "OutOfBoundsColor: rgba varint",
          [](OutOfBoundsColor& m) { m.set_rgba(0x80808080u); }, "08 80 81 82 84 08"),
      Wire<VInputStream>(
          "VInputStream: screen, ppi, one entry per sample",
          [](VInputStream& m) {
            m.set_screen_width(1920);
            m.set_screen_height(1080);
            m.set_ppi(96.0f);
            // A sample with no fields set is still an entry, 22 00, so the sample count and order
            // are preserved.
            m.add_inputs();
            m.add_inputs()->set_type(VInput::PEN);
          },
          "08 80 0F 10 B8 08 1D 00 00 C0 42 22 00 22 02 08 03"),
      Wire<VInput>(
          "VInput: varints, double time, float rest",
          [](VInput& m) {
            m.set_type(VInput::ERASER);
            m.set_pointer_id(7);
            // 0x209 is 521, or 4 times 128 plus 9, so it is written as 89 04.
            m.set_flags(0x209);
            // Time is the one double in a sample, tag 21 with eight bytes; 0.125 has an exact
            // binary form, so the expected bytes involve no rounding.
            m.set_time_s(0.125);
            m.set_screen_x(1.0f);
            m.set_screen_y(2.0f);
            m.set_pressure(0.5f);
            // A negative float costs four bytes like any other; only the sign bit differs, which
            // turns 80 3F at the end into 80 BF.
            m.set_wheel_delta(-1.0f);
            m.set_tilt(0.25f);
            m.set_orientation(3.0f);
          },
          "08 04 10 07 18 89 04 21 00 00 00 00 00 00 C0 3F 2D 00 00 80 3F 35 00 00 00 40"
          " 3D 00 00 00 3F 45 00 00 80 BF 4D 00 00 80 3E 55 00 00 40 40"),
      Wire<SequencePoint>(
          "SequencePoint: a negative int32 takes ten bytes",
          [](SequencePoint& m) { m.set_id(-1); }, "08 FF FF FF FF FF FF FF FF FF 01"),
      Wire<SetCallbackFlags>(
          "SetCallbackFlags: source and flags",
          [](SetCallbackFlags& m) {
            m.mutable_source_details()->set_origin(SourceDetails::HOST);
            // The second call to the mutable accessor returns the same sub-message, so origin and
            // host_data end up together in one part of four bytes, 08 02 10 01.
            m.mutable_source_details()->set_host_data(1);
            m.mutable_callback_flags()->set_include_uncompressed(true);
          },
          "0A 04 08 02 10 01 12 02 10 01"),
      Wire<CameraBoundsConfig>(
          "CameraBoundsConfig: left, right, bottom, top, padding",
          [](CameraBoundsConfig& m) {
            // The margins have four different values because their numbers run left, right,
            // bottom, top; an exchange of any two would otherwise go unseen.
            m.set_left_margin(1.0f);
            m.set_right_margin(2.0f);
            m.set_bottom_margin(3.0f);
            m.set_top_margin(4.0f);
            // 0.1 has no exact binary form, so the bytes CD CC CC 3D are those of the nearest
            // float. Being set, it is written although it equals the default.
            m.set_fraction_padding(0.1f);
          },
          "0D 00 00 80 3F 15 00 00 00 40 1D 00 00 40 40 25 00 00 80 40 2D CD CC CC 3D"),
      Wire<ImageInfo>(
          "ImageInfo: uri and asset type",
          [](ImageInfo& m) {
            m.set_uri("u");
            m.set_asset_type(ImageInfo::GRID);
          },
          "0A 01 75 10 03"),
      Wire<ImageRect>(
          "ImageRect: bounds, uri, attributes, rotation",
          [](ImageRect& m) {
            m.mutable_bounds();
            m.set_uri("u");
            // Part passes the pointer on to nothing; the accessor call inside it is what makes the
            // attributes present, as 1A 00.
            Part<ElementAttributes>(m.mutable_attributes());
            m.set_rotation(0.5f);
          },
          "0A 00 12 01 75 1A 00 25 00 00 00 3F"),
      Wire<AddPath>(
          "AddPath: path and empty uuid",
          [](AddPath& m) {
            Part<Path>(m.mutable_path());
            m.set_uuid("");
          },
          "0A 00 12 00"),
      Wire<PusherPositionUpdate>(
          "PusherPositionUpdate: uuid and one entry per position",
          [](PusherPositionUpdate& m) {
            m.set_uuid("u");
            // The first position is empty and the second has only x, giving 12 00 and then 12 05
            // with a five-byte point. Unset coordinates are left out, not written as zero.
            m.add_positions();
            m.add_positions()->set_x(1.0f);
          },
          "0A 01 75 12 00 12 05 0D 00 00 80 3F"),
      Wire<ElementQueryItem>(
          "ElementQueryItem: uuid, bounds, texture uri",
          [](ElementQueryItem& m) {
            m.set_uuid("u");
            m.mutable_bounds();
            m.set_texture_uri("t");
          },
          "0A 01 75 12 00 1A 01 74"),
      Wire<ElementQueryData>(
          "ElementQueryData: items, end, start",
          [](ElementQueryData& m) {
            // The start position is set first but written last, since items are field 1, the end
            // position 2 and the start position 3. Giving x to the start alone tells it apart from
            // the empty end.
            m.mutable_start_position()->set_x(1.0f);
            m.mutable_end_position();
            m.add_items();
          },
          "0A 00 12 00 1A 05 0D 00 00 80 3F"),
      Wire<SelectionState>(
          "SelectionState: bool", [](SelectionState& m) { m.set_has_selection(true); }, "08 01"),
      Wire<ToolEvent>(
          "ToolEvent: three independent parts",
          [](ToolEvent& m) {
            // Setting one part leaves the others in place, so a single event can carry all three.
            // They are written in field order, the reverse of the calls here.
            m.mutable_selection_state();
            m.mutable_element_query_data();
            m.mutable_pusher_position_update();
          },
          "0A 00 12 00 1A 00"),
      // Parts whose empty forms look alike carry distinct content, so that two
      // fields exchanging their numbers changes the bytes.
      Wire<ToolParams>(
          "ToolParams: each sub-message at its own number",
          [](ToolParams& m) {
            // The contents become 40 02, 10 01 and 08 03, so each two-byte body identifies its
            // part behind the tags 1A, 22 and 32.
            m.mutable_line_size()->set_units(LineSize::POINTS);
            m.mutable_pusher_params()->set_include_pushable_b(true);
            m.mutable_linear_path_animation()->set_target_rgba(3);
          },
          "1A 02 40 02 22 02 10 01 32 02 08 03"),
      Wire<PusherToolParams>(
          "PusherToolParams: a off, b on",
          [](PusherToolParams& m) {
            // With both flags true, as in the earlier case, exchanging them would give the same
            // bytes. One false and one true makes the order visible, and shows that an explicit
            // false is written as 08 00.
            m.set_include_pushable_a(false);
            m.set_include_pushable_b(true);
          },
          "08 00 10 01"),
      Wire<AddElement>(
          "AddElement: bundle and below_uuid apart",
          [](AddElement& m) {
            // The bundle encodes to 0A 01 62, so its length prefix is 3. The string below_uuid has
            // no inner tag, only its length and the character.
            m.mutable_bundle()->set_uuid("b");
            m.set_below_uuid("x");
          },
          "0A 03 0A 01 62 12 01 78"),
      Wire<AddPath>(
          "AddPath: path and uuid apart",
          [](AddPath& m) {
            // One segment count is written inside the path as 10 01, a plain varint under field 2,
            // so this also pins that list as unpacked.
            m.mutable_path()->add_segment_counts(1);
            m.set_uuid("u");
          },
          "0A 02 10 01 12 01 75"),
      Wire<ImageRect>(
          "ImageRect: bounds and attributes apart",
          [](ImageRect& m) {
            // Only one inner field is set on each side: max_x gives five bytes under 0A, and
            // pushable_a gives 18 01 under 1A.
            m.mutable_bounds()->set_max_x(1.0f);
            m.mutable_attributes()->set_pushable_a(true);
          },
          "0A 05 15 00 00 80 3F 1A 02 18 01"),
      Wire<ElementQueryData>(
          "ElementQueryData: items and end position apart",
          [](ElementQueryData& m) {
            m.add_items()->set_uuid("i");
            m.mutable_end_position()->set_y(1.0f);
          },
          "0A 03 0A 01 69 12 05 15 00 00 80 3F"),
      Wire<ToolEvent>(
          "ToolEvent: each part at its own number",
          [](ToolEvent& m) {
            m.mutable_pusher_position_update()->set_uuid("p");
            // The added item is empty, yet it gives the query data a body of 0A 00, enough to
            // distinguish it from the other two parts.
            m.mutable_element_query_data()->add_items();
            m.mutable_selection_state()->set_has_selection(true);
          },
          "0A 03 0A 01 70 12 02 0A 00 1A 02 08 01"),
  };

  // Each part of the command alone, by name: the number the page uses for it.
  const struct {
    // Used only to build the case name, so a failing row can be traced to its part.
    const char* part;
    const char* hex;
    // A plain function pointer is enough because the lambdas capture nothing; a capturing lambda
    // would not convert to it.
    void (*set)(Command&);
  } command_parts[] = {
      {"viewport", "0A 00", [](Command& m) { m.mutable_viewport(); }},
      {"tool_params", "12 00", [](Command& m) { m.mutable_tool_params(); }},
      {"add_path", "1A 00", [](Command& m) { m.mutable_add_path(); }},
      {"camera_position", "22 00", [](Command& m) { m.mutable_camera_position(); }},
      {"page_bounds", "2A 00", [](Command& m) { m.mutable_page_bounds(); }},
      {"image_export", "32 00", [](Command& m) { m.mutable_image_export(); }},
      {"flag_assignment", "3A 00", [](Command& m) { m.mutable_flag_assignment(); }},
      {"element_mutation", "42 00", [](Command& m) { m.mutable_element_mutation(); }},
      {"add_element", "4A 00", [](Command& m) { m.mutable_add_element(); }},
      {"background_image", "52 00", [](Command& m) { m.mutable_background_image(); }},
      {"background_color", "5A 00", [](Command& m) { m.mutable_background_color(); }},
      {"out_of_bounds_color", "62 00", [](Command& m) { m.mutable_out_of_bounds_color(); }},
      {"border", "6A 00", [](Command& m) { m.mutable_border(); }},
      {"input_stream", "72 00", [](Command& m) { m.mutable_input_stream(); }},
      {"sequence_point", "7A 00", [](Command& m) { m.mutable_sequence_point(); }},
      {"set_callback_flags", "82 01 00", [](Command& m) { m.mutable_set_callback_flags(); }},
      {"camera_bounds_config", "8A 01 00", [](Command& m) { m.mutable_camera_bounds_config(); }},
      {"deselect_all", "92 01 00", [](Command& m) { m.mutable_deselect_all(); }},
      {"image_rect", "9A 01 00", [](Command& m) { m.mutable_image_rect(); }},
      {"clear", "AA 01 00", [](Command& m) { m.mutable_clear(); }},
      {"remove_all", "B2 01 00", [](Command& m) { m.mutable_remove_all(); }},
      {"undo", "BA 01 00", [](Command& m) { m.mutable_undo(); }},
      {"redo", "C2 01 00", [](Command& m) { m.mutable_redo(); }},
      {"evict_image_data", "CA 01 00", [](Command& m) { m.mutable_evict_image_data(); }},
      {"replace_elements", "D2 01 00", [](Command& m) { m.mutable_replace_elements(); }},
      {"commit_crop", "DA 01 00", [](Command& m) { m.mutable_commit_crop(); }},
      {"element_animation", "E2 01 00", [](Command& m) { m.mutable_element_animation(); }},
      {"grid", "EA 01 00", [](Command& m) { m.mutable_grid(); }},
      {"remove_grid", "F2 01 00", [](Command& m) { m.mutable_remove_grid(); }},
  };
  // The first case sets every part at once, and its bytes would stay the same if two parts traded
  // numbers. One case per part ties each accessor to its own tag; a new part needs a row here as
  // well as a line in that first case.
  for (const auto& p : command_parts) {
    // The std::string on the left is required, since two character pointers cannot be joined with
    // +.
    cases.push_back(Wire<Command>(std::string("Command: ") + p.part + " alone", p.set, p.hex));
  }
  for (const WireCase& c : cases) ExpectWire(c);
}

// Each case gives input bytes, a check on the parsed message and the bytes it writes back. Data
// the schema does not know survives the round trip but moves behind the known fields of its
// message: A2 01 00 92 01 00 comes back as 92 01 00 A2 01 00. Output can therefore differ from
// input without anything being lost.
TEST(VengineWireTest, PageBytesParseWithUnknownAndInvalidValuesKept) {
  const std::vector<ParseCase> cases = {
      Parse<Command>(
          "92 01 00 is deselect_all alone", "92 01 00",
          [](const Command& m) {
            // 92 01 decodes to 146, which is 18 times 8 plus 2: field 18, length-delimited. The
            // absent parts checked next show that no other command is triggered by it.
            EXPECT_TRUE(m.has_deselect_all());
            EXPECT_FALSE(m.has_clear());
            EXPECT_FALSE(m.has_image_rect());
          },
          "92 01 00"),
      Parse<Command>(
          "field 20 and field 31 are kept, after the known fields", "A2 01 00 92 01 00 FA 01 01 07",
          [](const Command& m) { EXPECT_TRUE(m.has_deselect_all()); },
          "92 01 00 A2 01 00 FA 01 01 07"),
      Parse<Command>(
          "viewport given twice is merged", "0A 03 08 A0 06 0A 03 10 D8 04",
          [](const Command& m) {
            // A singular message that occurs twice is merged field by field, not replaced. A0 06
            // is 6 times 128 plus 32, or 800, from the first; D8 04 is 4 times 128 plus 88, or
            // 600, from the second. The result is one viewport of six bytes.
            EXPECT_EQ(m.viewport().width(), 800u);
            EXPECT_EQ(m.viewport().height(), 600u);
          },
          "0A 06 08 A0 06 10 D8 04"),
      Parse<Command>(
          "field 1 as a varint is not the viewport", "08 05",
          [](const Command& m) { EXPECT_FALSE(m.has_viewport()); }, "08 05"),
      Parse<Command>(
          "field 4 as a fixed 32-bit value is not the camera position", "25 00 00 80 3F",
          [](const Command& m) { EXPECT_FALSE(m.has_camera_position()); }, "25 00 00 80 3F"),
      Parse<ToolParams>(
          "tool 9 and brush 12 are unknown; the earlier valid tool stays",
          "08 01 08 09 28 0C 10 05",
          [](const ToolParams& m) {
            // The valid 08 01 comes first, and the later 08 09 does not overwrite it, because an
            // unknown enum value never reaches the field. Code that reads the tool therefore sees
            // the last valid value, not the last one sent.
            EXPECT_EQ(m.tool(), ToolParams::LINE);
            EXPECT_FALSE(m.has_brush_type());
            EXPECT_EQ(m.rgba(), 5u);
          },
          "08 01 10 05 08 09 28 0C"),
      Parse<LineSize>(
          "units 6 reads as absent, WORLD_UNITS; numbers 1 to 6 are unknown",
          "40 06 08 01 35 00 00 80 3F",
          [](const LineSize& m) {
            // The bytes 40 06 carry the right field number and wire type but an undefined value,
            // so the has-bit stays clear. A caller that must tell this from a real WORLD_UNITS has
            // to test has_units.
            EXPECT_FALSE(m.has_units());
            EXPECT_EQ(m.units(), LineSize::WORLD_UNITS);
            EXPECT_FALSE(m.has_stroke_width());
          },
          "40 06 08 01 35 00 00 80 3F"),
      Parse<FlagAssignment>(
          "flag 10 reads as absent", "08 0A 10 01",
          [](const FlagAssignment& m) {
            EXPECT_FALSE(m.has_flag());
            // The rejected flag does not spoil the rest of the message: enabled is still read.
            // Code acting on an assignment should check has_flag, or it would apply enabled to the
            // default flag.
            EXPECT_TRUE(m.enabled());
          },
          "10 01 08 0A"),
      Parse<ImageInfo>(
          "asset type 4 reads as absent", "10 04 0A 01 75",
          [](const ImageInfo& m) {
            // Parsing goes on past the rejected value, so the uri after it is read normally, and
            // the two swap places in the output.
            EXPECT_FALSE(m.has_asset_type());
            EXPECT_EQ(m.uri(), "u");
          },
          "0A 01 75 10 04"),
      Parse<VInputStream>(
          "input type 5 inside a sample stays with that sample", "22 04 08 05 10 02 22 02 08 02",
          [](const VInputStream& m) {
            // The size check must stop the lambda on failure, since both samples are indexed next.
            ASSERT_EQ(m.inputs_size(), 2);
            // Unknown data belongs to the message in which it was found. The first sample comes
            // back as 10 02 08 05, reordered within its own four bytes, and the second is
            // untouched.
            EXPECT_FALSE(m.inputs(0).has_type());
            EXPECT_EQ(m.inputs(0).pointer_id(), 2u);
            EXPECT_EQ(m.inputs(1).type(), VInput::TOUCH);
          },
          "22 04 10 02 08 05 22 02 08 02"),
  };
  for (const ParseCase& c : cases) ExpectParse(c);
}

}  // namespace
}  // namespace proto
}  // namespace corvane
