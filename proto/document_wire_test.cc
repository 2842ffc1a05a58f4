// Wire form of the document messages: page properties, storage actions,
// snapshots and mutation packets, as stored by the page.

#include <vector>

#include "gtest/gtest.h"
#include "proto/document.pb.h"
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

// Setters are often called in descending field order on purpose: the expected bytes ascend by
// field number, which shows that the order of calls does not reach the wire.
TEST(DocumentWireTest, MessagesBuiltThroughAccessorsHaveTheirExactEncoding) {
  // In the hex text a tag is the field number times 8 plus the wire type: 08 is field 1 as a
  // varint, 12 is field 2 with a length, 1D is field 3 as a fixed 32-bit value. Varints carry
  // seven bits per byte, lowest first, so 0xFF000000 becomes 80 80 80 F8 0F.
  const std::vector<WireCase> cases = {
      Wire<Color>(
          "Color: opaque black takes five bytes", [](Color& m) { m.set_argb(0xFF000000u); },
          "08 80 80 80 F8 0F"),
      Wire<BackgroundColor>(
          "BackgroundColor: rgba varint", [](BackgroundColor& m) { m.set_rgba(0x11223344u); },
          "08 C4 E6 88 89 01"),
      Wire<PageProperties>(
          "PageProperties: five parts at 1 to 5",
          [](PageProperties& m) {
            // Calling a mutable accessor is enough to make a part present. It is then written as
            // its tag and a zero length, as in 2A 00 for the grid.
            m.mutable_grid();
            m.mutable_border();
            m.mutable_page_bounds();
            m.mutable_background_image();
            m.mutable_background_color();
          },
          "0A 00 12 00 1A 00 22 00 2A 00"),
      Wire<AddAction>(
          "AddAction: an add on top writes an empty below_uuid",
          [](AddAction& m) {
            m.set_uuid("a");
            // Setting the empty string marks the field as present and writes 12 00. Leaving it
            // unset would write nothing, and a reader could tell the two apart.
            m.set_below_uuid("");
          },
          "0A 01 61 12 00"),
      Wire<RemoveAction>(
          "RemoveAction: uuids and positions, one entry each",
          [](RemoveAction& m) {
            m.add_uuids("a");
            m.add_uuids("b");
            m.add_was_below_uuids("b");
            // The empty string still takes an entry, so was_below_uuids stays as long as uuids and
            // the two lists pair up by position.
            m.add_was_below_uuids("");
          },
          "0A 01 61 0A 01 62 12 01 62 12 00"),
      Wire<ClearAction>(
          "ClearAction: uuids", [](ClearAction& m) { m.add_uuids("a"); }, "0A 01 61"),
      Wire<ReplaceAction>(
          "ReplaceAction: fields 1 to 4",
          [](ReplaceAction& m) {
            m.add_uuids_to_add("n");
            // below_uuid is a single value for the whole action, while was_below_uuids has one
            // entry for each removed uuid.
            m.set_below_uuid("");
            m.add_uuids_to_remove("o");
            m.add_was_below_uuids("");
          },
          "0A 01 6E 12 00 1A 01 6F 22 00"),
      Wire<SetTransformAction>(
          "SetTransformAction: uuids, old and new transforms",
          [](SetTransformAction& m) {
            m.add_uuids("a");
            // The untouched old transform is written as 12 00 and keeps its place opposite the
            // uuid. The new one takes five bytes, a tag and 1.0f in little-endian order.
            m.add_old_transforms();
            m.add_new_transforms()->set_tx(1.0f);
          },
          "0A 01 61 12 00 1A 05 0D 00 00 80 3F"),
      Wire<SetPageBoundsAction>(
          "SetPageBoundsAction: old bounds present but empty",
          [](SetPageBoundsAction& m) {
            m.mutable_old_bounds();
            // Four floats of five bytes each make the length 14 in hex. Both x limits come before
            // the y limits on the wire: 1, 3, 2, 7.
            Rect* r = m.mutable_new_bounds();
            r->set_min_x(1.0f);
            r->set_max_x(3.0f);
            r->set_min_y(2.0f);
            r->set_max_y(7.0f);
          },
          "0A 00 12 14 0D 00 00 80 3F 15 00 00 40 40 1D 00 00 00 40 25 00 00 E0 40"),
      Wire<StorageAction>(
          "StorageAction: six independent parts",
          [](StorageAction& m) {
            // The parts are not alternatives of one another: setting one leaves those set before
            // it in place, and all six are written.
            m.mutable_set_page_bounds_action();
            m.mutable_set_transform_action();
            m.mutable_replace_action();
            m.mutable_clear_action();
            m.mutable_remove_action();
            m.mutable_add_action();
          },
          "0A 00 12 00 1A 00 22 00 2A 00 32 00"),
      Wire<Snapshot>(
          "Snapshot: every field, state index unpacked",
          [](Snapshot& m) {
            // A 64-bit value with all bits set needs ten varint bytes: nine of FF carry 63 bits
            // and the final 01 carries the last.
            m.set_fingerprint(0xFFFFFFFFFFFFFFFFull);
            // Each state has its own tag, giving 30 01 30 02 and not one run with a length. Stored
            // snapshots depend on this form.
            m.add_element_state_index(Snapshot::ALIVE);
            m.add_element_state_index(Snapshot::DEAD);
            m.add_redo_actions();
            // The undo entry holds an empty add action, so it is 22 02 0A 00, whereas the bare
            // redo entry is 2A 00.
            m.add_undo_actions()->mutable_add_action();
            m.add_dead_elements();
            m.add_alive_elements()->set_uuid("a");
            m.mutable_page_properties();
          },
          "0A 00 12 03 0A 01 61 1A 00 22 02 0A 00 2A 00 30 01 30 02"
          " 38 FF FF FF FF FF FF FF FF FF 01"),
      Wire<MutationPacket>(
          "MutationPacket: actions then bundles",
          [](MutationPacket& m) {
            m.add_element_bundles();
            m.add_storage_actions();
          },
          "0A 00 12 00"),
      // Parts whose empty forms look alike carry distinct content, so that two
      // fields exchanging their numbers changes the bytes.
      Wire<PageProperties>(
          "PageProperties: each part at its own number",
          [](PageProperties& m) {
            // The expected inner bytes differ in value or inner tag from part to part: 08 01 for
            // the color, 15 for the border's scale, 1D for the grid's size.
            m.mutable_background_color()->set_argb(1);
            m.mutable_background_image()->set_uri("i");
            m.mutable_page_bounds()->set_min_x(1.0f);
            m.mutable_border()->set_scale(2.0f);
            m.mutable_grid()->set_size(4.0f);
          },
          "0A 02 08 01 12 03 0A 01 69 1A 05 0D 00 00 80 3F 22 05 15 00 00 00 40"
          " 2A 05 1D 00 00 80 40"),
      Wire<StorageAction>(
          "StorageAction: each part at its own number",
          [](StorageAction& m) {
            m.mutable_add_action()->set_uuid("a");
            m.mutable_remove_action()->add_uuids("r");
            m.mutable_clear_action()->add_uuids("c");
            m.mutable_replace_action()->set_below_uuid("p");
            m.mutable_set_transform_action()->add_uuids("t");
            // An empty inner part is enough here, since 0A 00 under tag 32 matches no other entry
            // of this case.
            m.mutable_set_page_bounds_action()->mutable_old_bounds();
          },
          "0A 03 0A 01 61 12 03 0A 01 72 1A 03 0A 01 63 22 03 12 01 70 2A 03 0A 01 74"
          " 32 02 0A 00"),
      Wire<ReplaceAction>(
          "ReplaceAction: below_uuid and was_below_uuids apart",
          [](ReplaceAction& m) {
            m.set_below_uuid("b");
            m.add_was_below_uuids("w");
          },
          "12 01 62 22 01 77"),
      Wire<Snapshot>(
          "Snapshot: page properties, dead elements and redo actions apart",
          [](Snapshot& m) {
            m.mutable_page_properties()->mutable_grid();
            // Dead elements sit at 3 and redo actions at 5; swapped numbers would turn a removed
            // element into a live or undoable entry for the page.
            m.add_dead_elements()->set_uuid("d");
            m.add_redo_actions()->mutable_clear_action();
          },
          "0A 02 2A 00 1A 03 0A 01 64 2A 02 1A 00"),
      Wire<MutationPacket>(
          "MutationPacket: actions and bundles apart",
          [](MutationPacket& m) {
            m.add_storage_actions()->mutable_add_action();
            m.add_element_bundles()->set_uuid("b");
          },
          "0A 02 0A 00 12 03 0A 01 62"),
  };
  for (const WireCase& c : cases) ExpectWire(c);
}

// Each case gives input bytes, checks on the parsed message, and the bytes expected when that
// message is written again. The last part shows what a load and save does to stored data.
TEST(DocumentWireTest, SnapshotStateIndexFromThePage) {
  const std::vector<ParseCase> cases = {
      Parse<Snapshot>(
          "packed form is accepted and written unpacked", "32 03 01 02 01",
          [](const Snapshot& m) {
            // Tag 32 is field 6 with a length, here three one-byte values. The reader takes this
            // form although the writer uses tag 30 for each value.
            ASSERT_EQ(m.element_state_index_size(), 3);
            EXPECT_EQ(m.element_state_index(0), Snapshot::ALIVE);
            EXPECT_EQ(m.element_state_index(1), Snapshot::DEAD);
            EXPECT_EQ(m.element_state_index(2), Snapshot::ALIVE);
          },
          "30 01 30 02 30 01"),
      Parse<Snapshot>(
          "values 0 and 3 are diverted to the unknown fields", "30 01 30 00 30 02 30 03",
          [](const Snapshot& m) {
            // Only 1 and 2 are valid states. The others leave the list but are not lost: they are
            // written after the known fields, so the 0 that arrived second comes out third.
            ASSERT_EQ(m.element_state_index_size(), 2);
            EXPECT_EQ(m.element_state_index(0), Snapshot::ALIVE);
            EXPECT_EQ(m.element_state_index(1), Snapshot::DEAD);
          },
          "30 01 30 02 30 00 30 03"),
      Parse<Snapshot>(
          "an invalid value inside a packed run is kept as an unpacked entry",
          "32 03 01 03 02",
          [](const Snapshot& m) {
            ASSERT_EQ(m.element_state_index_size(), 2);
            // DEAD arrived third but is read at index 1, because the invalid 3 before it is taken
            // out. Positions in this list can therefore shift against the elements they describe.
            EXPECT_EQ(m.element_state_index(1), Snapshot::DEAD);
          },
          "30 01 30 02 30 03"),
  };
  for (const ParseCase& c : cases) ExpectParse(c);
}

}  // namespace
}  // namespace proto
}  // namespace corvane
