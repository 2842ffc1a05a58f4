/*
 * Checks that the capability table fetches each GL limit at most once, and that limits belonging
 * to missing feature groups get fixed values without a query. The tests script a fake GL with
 * limits, errors and missing functions, read through the manager's table, then compare both the
 * stored value and the recorded GL calls. The recorded order matters, since a getter wraps its
 * query between two GetError calls. Anything that affects feature detection has to be set on the
 * fake before the manager is created.
 */
#include "orel/gfx/capabilities.h"

#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "orel/gfx/graphicsmanager.h"
#include "test_support/fake_gl.h"

namespace orel {
namespace gfx {
namespace {

using corvane::testing::FakeGlContext;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using C = CapabilityTable;

// A manager over an OpenGL ES 2.0 fake without extensions: every optional group is
// unavailable.
class CapabilityTableTest : public ::testing::Test {
 protected:
  // Creating the manager already makes GL calls for feature detection. They are cleared here so
  // that the call checks below see only what the reads cause.
  void SetUp() override {
    gm_ = context_.CreateManager();
    context_.gl().ClearCalls();
  }
  // The reference points into the table's own record, so it stays usable while other capabilities
  // are read, but not beyond the life of the manager.
  const CapabilityValue& Read(C::Capability capability) {
    return gm_->GetCapabilities()->Read(gm_.Get(), capability);
  }

  FakeGlContext context_;
  GraphicsManagerPtr gm_;
};

// Color attachments are the exception among the fixed limits: the fallback is 1, not 0.
TEST_F(CapabilityTableTest, LimitsOfUnavailableGroupsAreFixedWithoutAskingGl) {
  struct Case {
    C::Capability capability;
    CapabilityValue::Kind kind;
    int32_t value;
  };
  const Case cases[] = {
      {C::kMaxClipDistances, CapabilityValue::kInt, 0},
      {C::kMaxColorAttachments, CapabilityValue::kInt, 1},
      {C::kMaxCombinedComputeUniformComponents, CapabilityValue::kInt, 0},
      {C::kMaxComputeWorkGroupCount, CapabilityValue::kIntTriple, 0},
      {C::kMaxComputeWorkGroupSize, CapabilityValue::kIntTriple, 0},
      {C::kMaxComputeWorkGroupInvocations, CapabilityValue::kInt, 0},
      {C::kMaxDebugMessageLength, CapabilityValue::kInt, 0},
      {C::kMaxDrawBuffers, CapabilityValue::kInt, 0},
      {C::kMaxViews, CapabilityValue::kInt, 0},
      {C::kMax3dTextureSize, CapabilityValue::kInt, 0},
      {C::kMaxArrayTextureLayers, CapabilityValue::kInt, 0},
      {C::kMaxTextureMaxAnisotropy, CapabilityValue::kInt, 0},
      {C::kTransformFeedbackVaryingMaxLength, CapabilityValue::kInt, 0},
  };
  // Had the table asked GL, these two limits would read 8 instead of the fixed 1 and 0.
  context_.gl().SetIntegers(GL_MAX_COLOR_ATTACHMENTS, {8});
  context_.gl().SetIntegers(GL_MAX_DRAW_BUFFERS, {8});
  for (const Case& c : cases) {
    const CapabilityValue& value = Read(c.capability);
    EXPECT_EQ(value.GetKind(), c.kind) << c.capability;
    EXPECT_EQ(value.GetInt(0), c.value) << c.capability;
    // A triple must have all three components fixed, not just the first one checked above.
    if (c.kind == CapabilityValue::kIntTriple) {
      EXPECT_EQ(value.GetInt(1), 0);
      EXPECT_EQ(value.GetInt(2), 0);
    }
  }
  // Even GetError must be absent, because a fixed record never runs its getter.
  EXPECT_THAT(context_.gl().CallNames(), IsEmpty());
}

// One capability of each of four kinds is read, and some of them twice, to show that the kind
// picks the GL function and that a repeated read adds no query.
TEST_F(CapabilityTableTest, GettersAskGlOnceForTheirParameter) {
  context_.gl().SetIntegers(GL_MAX_TEXTURE_SIZE, {4096});
  context_.gl().SetIntegers(GL_MAX_VIEWPORT_DIMS, {8192, 4096});
  context_.gl().SetFloats(GL_ALIASED_LINE_WIDTH_RANGE, {1.f, 7.5f});
  // 1 << 40 does not fit in 32 bits, so a value passed through an int on the way would fail the
  // check.
  context_.gl().SetInteger64(GL_MAX_SERVER_WAIT_TIMEOUT, int64_t{1} << 40);

  EXPECT_EQ(Read(C::kMaxTextureSize).GetKind(), CapabilityValue::kInt);
  EXPECT_EQ(Read(C::kMaxTextureSize).GetInt(), 4096);
  const CapabilityValue& dims = Read(C::kMaxViewportDims);
  EXPECT_EQ(dims.GetKind(), CapabilityValue::kIntPair);
  EXPECT_EQ(dims.GetInt(0), 8192);
  EXPECT_EQ(dims.GetInt(1), 4096);
  const CapabilityValue& range = Read(C::kAliasedLineWidthRange);
  EXPECT_EQ(range.GetKind(), CapabilityValue::kFloatRange);
  EXPECT_EQ(range.GetFloat(1), 7.5f);
  EXPECT_EQ(Read(C::kMaxServerWaitTimeout).GetKind(), CapabilityValue::kInt64);
  EXPECT_EQ(Read(C::kMaxServerWaitTimeout).GetInt64(), int64_t{1} << 40);

  std::vector<std::string> queries;
  for (const auto& call : context_.gl().calls()) {
    // The GetError calls around each query are left out, so the list holds just one entry per
    // capability, in the order of the first reads.
    if (call.name != "GetError") queries.push_back(call.ToString());
  }
  EXPECT_THAT(queries, ElementsAre("GetIntegerv(3379, ptr)", "GetIntegerv(3386, ptr)",
                                   "GetFloatv(33902, ptr)", "GetInteger64v(37137, ptr)"));
}

// The record's pname carries the shader type and aux_pname the precision type: 35633 is
// GL_VERTEX_SHADER and 36340 is GL_MEDIUM_INT.
TEST_F(CapabilityTableTest, ShaderPrecisionAsksForShaderAndPrecisionType) {
  const CapabilityValue& value = Read(C::kVertexShaderMediumIntFormat);
  EXPECT_EQ(value.GetKind(), CapabilityValue::kShaderPrecision);
  // GetError, the query, GetError. This is an ASSERT because the next check indexes into the list.
  ASSERT_EQ(context_.gl().calls().size(), 3u);
  EXPECT_EQ(context_.gl().calls()[1].ToString(),
            "GetShaderPrecisionFormat(35633, 36340, ptr, ptr)");
}

TEST_F(CapabilityTableTest, IntListsAskForTheCountFirst) {
  context_.gl().SetIntegers(GL_NUM_COMPRESSED_TEXTURE_FORMATS, {0});
  const CapabilityValue& empty = Read(C::kCompressedTextureFormats);
  EXPECT_EQ(empty.GetKind(), CapabilityValue::kIntList);
  EXPECT_THAT(empty.GetList(), IsEmpty());
  // With a count of 0 the second GetIntegerv, for the list itself, is skipped.
  EXPECT_THAT(context_.gl().CallNames(), ElementsAre("GetError", "GetIntegerv", "GetError"));

  context_.gl().ClearCalls();
  context_.gl().SetIntegers(GL_NUM_SHADER_BINARY_FORMATS, {2});
  context_.gl().SetIntegers(GL_SHADER_BINARY_FORMATS, {0x9130, 0x8D64});
  EXPECT_THAT(Read(C::kShaderBinaryFormats).GetList(), ElementsAre(0x9130, 0x8D64));
  // Index 0 is the leading GetError, so the count query is at 1 and the list query at 2.
  EXPECT_EQ(context_.gl().calls()[1].ints, (std::vector<int64_t>{GL_NUM_SHADER_BINARY_FORMATS}));
  EXPECT_EQ(context_.gl().calls()[2].ints, (std::vector<int64_t>{GL_SHADER_BINARY_FORMATS}));
}

// The getter's first GetError takes GL_OUT_OF_MEMORY and keeps it for the manager; the one after
// the query takes GL_INVALID_ENUM and drops it. The manager then reports the kept error once,
// followed by GL_NO_ERROR.
TEST_F(CapabilityTableTest, GetterKeepsAPendingErrorAndConsumesItsOwn) {
  context_.gl().PushError(GL_OUT_OF_MEMORY);   // Pending from earlier work.
  context_.gl().PushError(GL_INVALID_ENUM);    // Raised by the query.
  EXPECT_EQ(Read(C::kMaxTessGenLevel).GetInt(), 0);
  EXPECT_EQ(gm_->GetError(), static_cast<GLenum>(GL_OUT_OF_MEMORY));
  EXPECT_EQ(gm_->GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(CapabilityTableTest, AValueIsFetchedOnlyOnce) {
  context_.gl().SetIntegers(GL_MAX_RENDERBUFFER_SIZE, {256});
  EXPECT_EQ(Read(C::kMaxRenderbufferSize).GetInt(), 256);
  // The fake now answers 512, so reading 256 again proves that the value came from the record.
  context_.gl().SetIntegers(GL_MAX_RENDERBUFFER_SIZE, {512});
  context_.gl().ClearCalls();
  EXPECT_EQ(Read(C::kMaxRenderbufferSize).GetInt(), 256);
  EXPECT_THAT(context_.gl().CallNames(), IsEmpty());
}

TEST(CapabilityTableFixTest, AvailableGroupsAreAskedAndMissingEntriesLeaveZeros) {
  FakeGlContext context;
  context.gl().SetString(GL_VERSION, "OpenGL ES 3.2");
  context.gl().SetIndexedInteger(GL_MAX_COMPUTE_WORK_GROUP_SIZE, 0, 1024);
  context.gl().SetIndexedInteger(GL_MAX_COMPUTE_WORK_GROUP_SIZE, 1, 512);
  context.gl().SetIndexedInteger(GL_MAX_COMPUTE_WORK_GROUP_SIZE, 2, 64);
  context.gl().SetInteger64(GL_MAX_SERVER_WAIT_TIMEOUT, 99);
  // Removed before the manager is created, so this entry is missing from the start. The timeout of
  // 99 set above then cannot be fetched: the value reads 0 but still has the int64 kind.
  context.visual().RemoveFunction("glGetInteger64v");
  GraphicsManagerPtr gm = context.CreateManager();
  CapabilityTable* table = gm->GetCapabilities();
  // Without compute shaders the work group size would be fixed to zeros, and the checks below
  // would fail for a misleading reason.
  ASSERT_TRUE(gm->IsFeatureAvailable(GraphicsManager::kComputeShader));

  // The three components come from indexed queries 0, 1 and 2. They differ so that a swapped index
  // shows.
  const CapabilityValue& size = table->Read(gm.Get(), C::kMaxComputeWorkGroupSize);
  EXPECT_EQ(size.GetInt(0), 1024);
  EXPECT_EQ(size.GetInt(1), 512);
  EXPECT_EQ(size.GetInt(2), 64);
  const CapabilityValue& timeout = table->Read(gm.Get(), C::kMaxServerWaitTimeout);
  EXPECT_EQ(timeout.GetKind(), CapabilityValue::kInt64);
  EXPECT_EQ(timeout.GetInt64(), 0);
}

TEST(CapabilityTableFixTest, FixingDoesNotOverwriteAFetchedValue) {
  // No manager or GL context is needed, because fixing a value does not run the getter.
  CapabilityTable table;
  CapabilityRecord& record = table.GetRecord(C::kMaxDrawBuffers);
  EXPECT_EQ(record.pname, static_cast<GLenum>(GL_MAX_DRAW_BUFFERS));
  EXPECT_FALSE(record.is_default);
  C::SetIntCapability(&record, 4);
  // The first call used up the record's single chance to be filled, so 4 stays and this 0 is
  // ignored.
  C::SetIntCapability(&record, 0);
  EXPECT_EQ(record.value.GetInt(), 4);
}

}  // namespace
}  // namespace gfx
}  // namespace orel
