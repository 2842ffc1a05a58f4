/*
 * Fixes the equality, the text and the proto forms of sources, and the reading of callback flags,
 * mostly by tables of inputs and results. Structs to be read into start with content that the read
 * has to replace, so a field left alone shows up as a failure. The write test reads each message
 * back, which ties the two directions together. EngineInternal is missing from its table because
 * writing it ends in a fatal error, tested separately.
 */
#include "engine/scene/types/source_details.h"

#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "test_support/death_check.h"
#include "test_support/log_capture.h"

namespace corvane {
namespace {

using ::testing::ElementsAre;
using Origin = SourceDetails::Origin;

TEST(SourceDetailsTest, ConstructorsAndEquality) {
  EXPECT_EQ(SourceDetails().origin, Origin::Engine);
  EXPECT_EQ(SourceDetails().hostData, 0u);
  EXPECT_EQ(SourceDetails::FromEngine(), SourceDetails());
  EXPECT_EQ(SourceDetails::FromHost(5).origin, Origin::Host);
  EXPECT_EQ(SourceDetails::FromHost(5).hostData, 5u);
  EXPECT_EQ(SourceDetails::EngineInternal().origin, Origin::EngineInternal);
  EXPECT_EQ(SourceDetails::EngineInternal().hostData, 0u);
  // Host data tells host sources apart; the origin tells the engine from the host.
  EXPECT_NE(SourceDetails::FromHost(0), SourceDetails::FromHost(1));
  // Host data is 0 on both sides, so the origin alone has to make them differ.
  EXPECT_NE(SourceDetails::FromHost(0), SourceDetails::EngineInternal());
  EXPECT_NE(SourceDetails::FromEngine(), SourceDetails::EngineInternal());
}

TEST(SourceDetailsTest, ToStringTable) {
  SourceDetails unknown;
  // The enum has a fixed underlying type, so a number without a name is a valid value of it and
  // can reach ToString.
  unknown.origin = static_cast<Origin>(9);
  // The largest 32-bit value: printed as a signed number it would come out as -1.
  unknown.hostData = 4294967295u;
  const struct {
    SourceDetails source;
    const char* text;
  } kCases[] = {
      {SourceDetails::FromHost(7), "origin: Host, hostData: 7"},
      {SourceDetails::FromEngine(), "origin: Engine, hostData: 0"},
      {SourceDetails::EngineInternal(), "origin: EngineInternal, hostData: 0"},
      {unknown, "origin: unknown origin enum, hostData: 4294967295"},
  };
  for (const auto& c : kCases) EXPECT_EQ(c.source.ToString(), c.text);
}

TEST(SourceDetailsTest, ReadFromProtoTable) {
  const struct {
    // Presence is kept apart from the value, so the table can tell a field that is absent from one
    // explicitly set to 0.
    bool has_origin;
    int origin;
    bool has_host_data;
    uint32_t host_data;
    bool ok;
    Origin read_origin;
    const char* error;  // nullptr: nothing logged
  } kCases[] = {
      {true, 2, true, 12, true, Origin::Host, nullptr},
      {true, 1, false, 0, true, Origin::Engine, nullptr},
      {true, 1, true, 3, true, Origin::Engine, nullptr},
      // Origin 0 is never taken from a message, absent or not; the host data still is.
      {false, 0, true, 8, false, Origin::Host,
       "Unrecognized source detail origin format: 0, using HOST."},
      {true, 0, false, 0, false, Origin::Host,
       "Unrecognized source detail origin format: 0, using HOST."},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(::testing::Message() << "origin " << c.origin << " present " << c.has_origin);
    proto::SourceDetails message;
    if (c.has_origin) message.set_origin(static_cast<proto::SourceDetails::Origin>(c.origin));
    if (c.has_host_data) message.set_host_data(c.host_data);
    // No row expects 99, so host data left unassigned would be noticed, also where the message has
    // none and 0 is expected.
    SourceDetails source = SourceDetails::FromHost(99);
    testing::LogCapture log;
    EXPECT_EQ(util::ReadFromProto(message, &source), c.ok);
    EXPECT_EQ(source.origin, c.read_origin);
    EXPECT_EQ(source.hostData, c.host_data);
    if (c.error == nullptr) {
      EXPECT_TRUE(log.Messages().empty());
    } else {
      // Matches a list of exactly one error, so a second message would fail as well.
      EXPECT_THAT(log.Messages(orel::base::kError), ElementsAre(c.error));
    }
  }
}

TEST(SourceDetailsTest, WriteToProtoMarksBothFields) {
  const struct {
    SourceDetails source;
    proto::SourceDetails::Origin origin;
  } kCases[] = {
      {SourceDetails::FromHost(0), proto::SourceDetails::HOST},
      {SourceDetails::FromHost(42), proto::SourceDetails::HOST},
      {SourceDetails::FromEngine(), proto::SourceDetails::ENGINE},
  };
  for (const auto& c : kCases) {
    proto::SourceDetails message;
    util::WriteToProto(c.source, &message);
    ASSERT_TRUE(message.has_origin());
    // The row with FromHost(0) matters here: a writer that skipped zero would leave the field
    // absent.
    ASSERT_TRUE(message.has_host_data());
    EXPECT_EQ(message.origin(), c.origin);
    EXPECT_EQ(message.host_data(), c.source.hostData);
    // And back again.
    SourceDetails read = SourceDetails::EngineInternal();
    // The struct read into starts as EngineInternal, which no row expects, so the origin must
    // really be overwritten.
    EXPECT_TRUE(util::ReadFromProto(message, &read));
    EXPECT_EQ(read, c.source);
  }
}

TEST(SourceDetailsDeathTest, EngineInternalCannotBeWritten) {
  proto::SourceDetails message;
  // The 0 in the text is the number of the EngineInternal origin.
  EXPECT_FATAL(util::WriteToProto(SourceDetails::EngineInternal(), &message),
               testing::Literal("Unrecognized or non-covertable source detail: 0."));
  EXPECT_EXPECT_FAILS(util::WriteToProto(SourceDetails::EngineInternal(), &message), "false");
}

TEST(CallbackFlagsTest, ReadTable) {
  const struct {
    bool f1, f2, f3;
    // The first two rows differ only in this: absent fields and fields set to false must read
    // alike.
    bool present;  // fields set explicitly (true or false) or left absent
    bool any;
  } kCases[] = {
      {false, false, false, false, false}, {false, false, false, true, false},
      {false, false, true, true, true},    {true, false, false, true, true},
      {false, true, false, true, true},    {true, true, true, true, true},
  };
  for (const auto& c : kCases) {
    proto::CallbackFlags message;
    if (c.present) {
      message.set_include_compressed(c.f1);
      message.set_include_uncompressed(c.f2);
      message.set_include_input_points(c.f3);
    }
    CallbackFlags flags;
    // Both start as the opposite of the expected value, so a reader that failed to assign them
    // would be caught in every row.
    flags.any = !c.any;
    flags.flag_1 = !c.f1;
    EXPECT_TRUE(ReadCallbackFlags(message, &flags));
    EXPECT_EQ(flags.any, c.any);
    EXPECT_EQ(flags.flag_1, c.f1);
    EXPECT_EQ(flags.flag_2, c.f2);
    EXPECT_EQ(flags.flag_3, c.f3);
  }
  // A fourth flag would change the size and stop the build here, where the reader and the table
  // above need the new flag too.
  static_assert(sizeof(CallbackFlags) == 4, "any and three flags, one byte each");
}

}  // namespace
}  // namespace corvane
