#include "orel/gfx/graphicsmanager.h"

#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "orel/gfx/capabilities.h"
#include "test_support/fake_gl.h"
#include "test_support/orel_log_capture.h"

namespace orel {
namespace gfx {
namespace {

using corvane::testing::FakeGlContext;
using corvane::testing::OrelLogCapture;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(GraphicsManagerTest, CallsGoStraightToTheResolvedFunctionsWithTheirArguments) {
  FakeGlContext context;
  GraphicsManagerPtr gm = context.CreateManager();
  ASSERT_TRUE(gm);
  context.gl().ClearCalls();

  GLuint buffer = 0;
  gm->GenBuffers(1, &buffer);
  gm->BindBuffer(GL_ARRAY_BUFFER, buffer);
  const uint8_t bytes[] = {1, 2, 3, 4};
  gm->BufferData(GL_ARRAY_BUFFER, sizeof(bytes), bytes, GL_DYNAMIC_DRAW);
  gm->BufferSubData(GL_ARRAY_BUFFER, 2, 2, bytes + 2);
  gm->DeleteBuffers(1, &buffer);

  EXPECT_EQ(buffer, 1u);
  const auto& calls = context.gl().calls();
  ASSERT_EQ(calls.size(), 5u);
  EXPECT_EQ(calls[0].ToString(), "GenBuffers(1, ptr)");
  EXPECT_EQ(calls[1].ToString(), "BindBuffer(34962, 1)");
  EXPECT_EQ(calls[2].ints, (std::vector<int64_t>{GL_ARRAY_BUFFER, 4, GL_DYNAMIC_DRAW}));
  EXPECT_EQ(calls[2].data, (std::vector<uint8_t>{1, 2, 3, 4}));
  EXPECT_EQ(calls[3].ints, (std::vector<int64_t>{GL_ARRAY_BUFFER, 2, 2}));
  EXPECT_EQ(calls[3].data, (std::vector<uint8_t>{3, 4}));
  EXPECT_EQ(calls[4].ToString(), "DeleteBuffers(1, ptr)");
}

TEST(GraphicsManagerTest, ResolvesEveryEntryOnceWithItsFlagsWord) {
  FakeGlContext context;
  GraphicsManagerPtr gm(new GraphicsManager(true));
  const auto& lookups = context.visual().lookups();
  ASSERT_EQ(lookups.size(), static_cast<size_t>(GraphicsManager::kEntryCount) + 1);
  EXPECT_EQ(lookups.front(), std::make_pair(std::string("glActiveTexture"), 3u));
  EXPECT_EQ(lookups[GraphicsManager::kEntryViewport],
            std::make_pair(std::string("glViewport"), 3u));
  EXPECT_EQ(lookups[GraphicsManager::kEntryDispatchCompute],
            std::make_pair(std::string("glDispatchCompute"), 2u));
  EXPECT_EQ(lookups.back(), std::make_pair(std::string("glGetError"), 3u));

  GraphicsManagerPtr without_hint(new GraphicsManager(false));
  const auto& all = context.visual().lookups();
  EXPECT_EQ(all[GraphicsManager::kEntryCount + 1].second, 1u);
  EXPECT_EQ(all[GraphicsManager::kEntryCount + 1 + GraphicsManager::kEntryDispatchCompute].second,
            0u);
}

}  // namespace
}  // namespace gfx
}  // namespace orel
