#ifndef OREL_GFX_CAPABILITIES_H_
#define OREL_GFX_CAPABILITIES_H_

#include <cstdint>
#include <mutex>
#include <vector>

#include "orel/base/allocator.h"
#include "orel/gfx/gltypes.h"

namespace orel {
namespace gfx {

class GraphicsManager;

// A tagged GL limit value.
class CapabilityValue {
 public:
  enum Kind : int32_t {
    kEmpty = -1,
    kInt = 1,
    kFloat = 2,
    kInt64 = 3,
    kFloatRange = 4,
    kIntPair = 6,
    kIntTriple = 7,
    kShaderPrecision = 8,
    kIntList = 9,
  };

  CapabilityValue() { Reset(); }

  Kind GetKind() const { return kind_; }
  void Reset();
  // Stores `count` (at most 4) ints, floats, or one int64, or a list, as `kind`.
  void SetInts(Kind kind, const int32_t* values, int count);
  void SetFloats(Kind kind, const float* values, int count);
  void SetInt64(int64_t value);
  void SetList(const std::vector<int32_t>& values);

  int32_t GetInt(int index = 0) const { return inline_.ints[index]; }
  float GetFloat(int index = 0) const { return inline_.floats[index]; }
  int64_t GetInt64() const { return inline_.int64; }
  const std::vector<int32_t>& GetList() const { return list_; }

 private:
  Kind kind_ = kEmpty;
  uint32_t count_ = 0;  // 0: held inline.
  base::AllocatorPtr allocator_;
  union alignas(16) Inline {
    int32_t ints[4];
    float floats[4];
    int64_t int64;
  } inline_;
  std::vector<int32_t> list_;
};

// One GL limit: what to ask, the cached value, and the getter that fills it once.
struct CapabilityRecord {
  using Getter = void (*)(GraphicsManager* manager, CapabilityRecord* record);

  GLenum pname = 0;
  // The count parameter of a list, the precision type of a shader precision; else 0.
  GLenum aux_pname = 0;
  CapabilityValue value;
  Getter getter = nullptr;
  std::once_flag once;
  bool is_default = true;
};

// The graphics manager's table of GL limits and formats, one record per capability.
class CapabilityTable {
 public:
  enum Capability {
    kAliasedLineWidthRange = 0,
    kAliasedPointSizeRange,
    kImplementationColorReadFormat,
    kImplementationColorReadType,
    kMax3dTextureSize,
    kMaxArrayTextureLayers,
    kMaxClipDistances,
    kMaxColorAttachments,
    kMaxCombinedComputeUniformComponents,
    kMaxCombinedTessControlUniformComponents,
    kMaxCombinedTessEvaluationUniformComponents,
    kMaxCombinedTextureImageUnits,
    kMaxComputeImageUniforms,
    kMaxComputeSharedMemorySize,
    kMaxComputeTextureImageUnits,
    kMaxComputeUniformBlocks,
    kMaxComputeUniformComponents,
    kMaxComputeWorkGroupCount,
    kMaxComputeWorkGroupInvocations,
    kMaxComputeWorkGroupSize,
    kMaxCubeMapTextureSize,
    kMaxDebugLoggedMessages,
    kMaxDebugMessageLength,
    kMaxDrawBuffers,
    kMaxFragmentUniformComponents,
    kMaxFragmentUniformVectors,
    kMaxPatchVertices,
    kMaxRenderbufferSize,
    kMaxSampleMaskWords,
    kMaxSamples,
    kMaxServerWaitTimeout,
    kMaxTessControlInputComponents,
    kMaxTessControlOutputComponents,
    kMaxTessControlTextureImageUnits,
    kMaxTessControlTotalOutputComponents,
    kMaxTessControlUniformBlocks,
    kMaxTessControlUniformComponents,
    kMaxTessEvaluationInputComponents,
    kMaxTessEvaluationOutputComponents,
    kMaxTessEvaluationTextureImageUnits,
    kMaxTessEvaluationUniformBlocks,
    kMaxTessEvaluationUniformComponents,
    kMaxTessGenLevel,
    kMaxTessPatchComponents,
    kMaxTextureImageUnits,
    kMaxTextureMaxAnisotropy,
    kMaxTextureSize,
    kMaxTransformFeedbackInterleavedComponents,
    kMaxTransformFeedbackSeparateAttribs,
    kMaxTransformFeedbackSeparateComponents,
    kMaxUniformBufferBindings,
    kMaxVaryingVectors,
    kMaxVertexAttribs,
    kMaxVertexTextureImageUnits,
    kMaxVertexUniformComponents,
    kMaxVertexUniformVectors,
    kMaxViewportDims,
    kMaxViews,
    kTransformFeedbackVaryingMaxLength,
    kCompressedTextureFormats,
    kShaderBinaryFormats,
    kFragmentShaderHighFloatFormat,
    kFragmentShaderHighIntFormat,
    kFragmentShaderLowFloatFormat,
    kFragmentShaderLowIntFormat,
    kFragmentShaderMediumFloatFormat,
    kFragmentShaderMediumIntFormat,
    kVertexShaderHighFloatFormat,
    kVertexShaderHighIntFormat,
    kVertexShaderLowFloatFormat,
    kVertexShaderLowIntFormat,
    kVertexShaderMediumFloatFormat,
    kVertexShaderMediumIntFormat,
    kNumCapabilities
  };

  // Every record filled with its parameters and getter; no value fetched yet.
  CapabilityTable();
  CapabilityTable(const CapabilityTable&) = delete;
  CapabilityTable& operator=(const CapabilityTable&) = delete;

  CapabilityRecord& GetRecord(Capability capability) { return records_[capability]; }

  // The value of `capability`, asking GL through `manager` on the first read only.
  const CapabilityValue& Read(GraphicsManager* manager, Capability capability);

  // Fix a record's value unless it was fetched or fixed before.
  static void SetIntCapability(CapabilityRecord* record, int32_t value);
  static void SetIntTripleCapability(CapabilityRecord* record, const int32_t (&values)[3]);

  // The getters. Each keeps an error pending before it for the manager's next
  // GetError and consumes the error its own query raises.
  static void GetIntCapability(GraphicsManager* manager, CapabilityRecord* record);
  static void GetInt64Capability(GraphicsManager* manager, CapabilityRecord* record);
  static void GetFloatCapability(GraphicsManager* manager, CapabilityRecord* record);
  static void GetFloatRangeCapability(GraphicsManager* manager, CapabilityRecord* record);
  static void GetIntPairCapability(GraphicsManager* manager, CapabilityRecord* record);
  static void GetIntTripleCapability(GraphicsManager* manager, CapabilityRecord* record);
  static void GetIntListCapability(GraphicsManager* manager, CapabilityRecord* record);
  static void GetShaderPrecisionCapability(GraphicsManager* manager, CapabilityRecord* record);

 private:
  template <typename Query>
  static void RunQuery(GraphicsManager* manager, Query query);

  CapabilityRecord records_[kNumCapabilities];
};

}  // namespace gfx
}  // namespace orel

#endif  // OREL_GFX_CAPABILITIES_H_
