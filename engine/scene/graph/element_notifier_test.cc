/*
 * Drives an ElementNotifier against a recording listener and checks which changes get through, in
 * what form and with what log output. The fixture's helper sends one addition, one removal and one
 * transform from a source and counts the records that arrive, from 0 to 3. Tests of the flag table
 * build on that count, while the others read the recorded messages. Each test starts with a new
 * notifier and so with the default table, but cases looped over within one test share its
 * listener.
 */
#include "engine/scene/graph/element_notifier.h"

#include <memory>
#include <string>
#include <vector>

#include "engine/util/proto/serialize.h"
#include "glm/gtc/matrix_transform.hpp"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "test_support/log_capture.h"
#include "test_support/recording_element_listener.h"
#include "test_support/scene_builders.h"

namespace corvane {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

const SourceDetails kEngine = SourceDetails::FromEngine();
const SourceDetails kHost0 = SourceDetails::FromHost(0);
const SourceDetails kHost1 = SourceDetails::FromHost(1);
const SourceDetails kInternal = SourceDetails::EngineInternal();

CallbackFlags Flags(bool any, bool f1, bool f2, bool f3) {
  CallbackFlags flags;
  flags.any = any;
  flags.flag_1 = f1;
  flags.flag_2 = f2;
  flags.flag_3 = f3;
  return flags;
}

// Fills only the fields the notifier reads for a mutation: the type, and the uuid and transform
// after the change. y moves twice as far as x, so swapped axes would show: a `tx` of 3 gives (3,
// 6, 0).
ElementMutationInfo Record(ElementMutationType type, const std::string& uuid, float tx) {
  ElementMutationInfo info;
  info.type = type;
  info.after.uuid = uuid;
  info.after.transform = glm::translate(glm::mat4(1.0f), glm::vec3(tx, 2 * tx, 0));
  return info;
}

class ElementNotifierTest : public ::testing::Test {
 protected:
  ElementNotifierTest()
      : listener_(std::make_shared<testing::RecordingElementListener>()), notifier_(listener_) {}

  // Sends one change of each kind from `source`; how many reached the listener.
  int SendEachKind(const SourceDetails& source) {
    const size_t before = listener_->added.size() + listener_->removed.size() +
                          listener_->mutated.size();
    // The flag is read from the table now, as when an element is queued; for a source without a
    // record this lookup logs the first of three errors.
    auto element = testing::MakeSerialized("a", ElementId(), source,
                                           notifier_.GetCallbackFlags(source).any);
    notifier_.ElementAdded(*element);
    notifier_.ElementsRemoved({"a"}, source);
    notifier_.ElementsMutated({Record(kTransform, "a", 1)}, source);
    return static_cast<int>(listener_->added.size() + listener_->removed.size() +
                            listener_->mutated.size() - before);
  }

  // Must stay declared before `notifier_`: members are built in this order, and the notifier is
  // given this pointer.
  std::shared_ptr<testing::RecordingElementListener> listener_;
  ElementNotifier notifier_;
};

TEST_F(ElementNotifierTest, DefaultTableGatesEveryChangeKind) {
  struct Case {
    const char* name;
    SourceDetails source;
    CallbackFlags flags;
    int reported;  // Of the three change kinds.
  } cases[] = {
      {"Engine,0", kEngine, Flags(true, true, false, true), 3},
      {"Host,0", kHost0, Flags(false, false, false, false), 0},
      {"Host,1", kHost1, Flags(true, true, false, true), 3},
      {"EngineInternal,0", kInternal, Flags(false, false, false, false), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Opened before the first lookup, so that an error for a missing default record would be
    // caught too.
    testing::LogCapture log;
    const CallbackFlags got = notifier_.GetCallbackFlags(c.source);
    EXPECT_EQ(got.any, c.flags.any);
    EXPECT_EQ(got.flag_1, c.flags.flag_1);
    EXPECT_EQ(got.flag_2, c.flags.flag_2);
    EXPECT_EQ(got.flag_3, c.flags.flag_3);
    EXPECT_EQ(SendEachKind(c.source), c.reported);
    // A silent source is silent in the log too; it never reaches the conversion.
    EXPECT_THAT(log.Messages(), IsEmpty());
  }
}

TEST_F(ElementNotifierTest, ReportsCarryTheMessagesAndTheSource) {
  // Host data 1 rather than 0, so that the number seen in the message cannot be a mere default.
  auto element = testing::MakeSerialized("uuid-1", ElementId(), kHost1, true);
  notifier_.ElementAdded(*element);
  notifier_.ElementsRemoved({"x", "y"}, kEngine);

  ASSERT_EQ(listener_->added.size(), 1u);
  EXPECT_EQ(listener_->added[0].bundle.uuid(), "uuid-1");
  EXPECT_EQ(listener_->added[0].below_uuid, "");
  EXPECT_EQ(listener_->added[0].source.origin(), proto::SourceDetails::HOST);
  EXPECT_EQ(listener_->added[0].source.host_data(), 1u);
  ASSERT_EQ(listener_->removed.size(), 1u);
  EXPECT_THAT(listener_->removed[0].removed.uuids(), ElementsAre("x", "y"));
  EXPECT_EQ(listener_->removed[0].source.origin(), proto::SourceDetails::ENGINE);
  // The engine's host data is 0, so only the field's presence shows that it was written.
  EXPECT_TRUE(listener_->removed[0].source.has_host_data());
}

TEST_F(ElementNotifierTest, AddedElementsUseTheFlagsCapturedWhenQueued) {
  auto queued_before = testing::MakeSerialized("before", ElementId(), kEngine, true);
  // Changed between the two captures: the first element holds true, the second false, and the
  // table says false when both are sent.
  notifier_.SetCallbackFlags(kEngine, CallbackFlags());
  auto queued_after = testing::MakeSerialized(
      "after", ElementId(), kEngine, notifier_.GetCallbackFlags(kEngine).any);
  notifier_.ElementAdded(*queued_before);
  notifier_.ElementAdded(*queued_after);
  ASSERT_EQ(listener_->added.size(), 1u);
  EXPECT_EQ(listener_->added[0].bundle.uuid(), "before");
  // Removals and mutations read the current table.
  EXPECT_EQ(SendEachKind(kEngine), 0);
}

TEST_F(ElementNotifierTest, OnlyTransformRecordsAreReportedInBatchOrder) {
  struct Case {
    const char* name;
    std::vector<ElementMutationInfo> batch;
    std::vector<std::string> reported;
  } cases[] = {
      {"colour, visibility and index only",
       {Record(kColor, "a", 1), Record(kVisibility, "b", 2), Record(kSpatialIndex, "c", 3)},
       {}},
      {"mixed",
       {Record(kColor, "a", 1), Record(kTransform, "b", 2), Record(kVisibility, "c", 3),
        Record(kTransform, "d", 4)},
       {"b", "d"}},
      {"three moves", {Record(kTransform, "c", 3), Record(kTransform, "a", 1),
                       Record(kTransform, "b", 2)},
       {"c", "a", "b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    listener_->mutated.clear();
    notifier_.ElementsMutated(c.batch, kEngine);
    if (c.reported.empty()) {
      // No call at all, rather than a call with an empty message.
      EXPECT_THAT(listener_->mutated, IsEmpty());
      continue;
    }
    ASSERT_EQ(listener_->mutated.size(), 1u);
    const proto::ElementMutation& m = listener_->mutated[0].mutation;
    ASSERT_EQ(m.uuids_size(), static_cast<int>(c.reported.size()));
    ASSERT_EQ(m.transforms_size(), m.uuids_size());
    for (int i = 0; i < m.uuids_size(); ++i) {
      EXPECT_EQ(m.uuids(i), c.reported[static_cast<size_t>(i)]);
      // Entry i of the transforms belongs to entry i of the uuids: tx encodes the uuid.
      const float tx = static_cast<float>(m.uuids(i)[0] - 'a' + 1);
      // In the mixed case "b" is entry 0 of the message but record 1 of the batch, so a form
      // picked by the wrong index would not give 2 here.
      EXPECT_FLOAT_EQ(m.transforms(i).tx(), tx);
      EXPECT_FLOAT_EQ(m.transforms(i).ty(), 2 * tx);
      EXPECT_FLOAT_EQ(m.transforms(i).scale_x(), 1);
    }
  }
}

TEST_F(ElementNotifierTest, SourceWithoutRecordLogsEveryTimeUntilItGetsOne) {
  const SourceDetails host7 = SourceDetails::FromHost(7);
  {
    testing::LogCapture log;
    EXPECT_EQ(SendEachKind(host7), 0);
    // Once when the element is queued (as the element adder asks), then once for the
    // removal and once for the mutation: no entry is added on the way.
    EXPECT_THAT(log.Messages(orel::base::kError),
                ElementsAre("No callback mappings for source origin: Host, hostData: 7",
                            "No callback mappings for source origin: Host, hostData: 7",
                            "No callback mappings for source origin: Host, hostData: 7"));
  }
  // Only `any` decides: flags 1 and 3 are off here and all three kinds still get through.
  notifier_.SetCallbackFlags(host7, Flags(true, false, true, false));
  testing::LogCapture log;
  EXPECT_EQ(SendEachKind(host7), 3);
  EXPECT_THAT(log.Messages(), IsEmpty());
  EXPECT_EQ(listener_->removed.back().source.host_data(), 7u);
  // The other host sources keep their own records.
  EXPECT_FALSE(notifier_.GetCallbackFlags(kHost0).any);
  // Hosts 0, 1 and 7 differ in host data alone, so the table must compare it as well as the
  // origin.
  EXPECT_TRUE(notifier_.GetCallbackFlags(kHost1).any);
}

TEST_F(ElementNotifierTest, NonElementTransformIsStillReported) {
  ElementMutationInfo sheared = Record(kTransform, "s", 0);
  // glm indexes the column first, so this adds half of y to x: the point (0, 2) goes to (1, 2).
  // With a `tx` of 0 the matrix is otherwise the identity.
  sheared.after.transform[1][0] = 0.5f;
  notifier_.ElementsMutated({sheared}, kEngine);
  ASSERT_EQ(listener_->mutated.size(), 1u);
  // Only the entry's presence is checked, not what a shear becomes in the message.
  EXPECT_EQ(listener_->mutated[0].mutation.transforms_size(), 1);
}

}  // namespace
}  // namespace corvane
