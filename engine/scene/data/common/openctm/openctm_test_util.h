#ifndef CORVANE_ENGINE_SCENE_DATA_COMMON_OPENCTM_OPENCTM_TEST_UTIL_H_
#define CORVANE_ENGINE_SCENE_DATA_COMMON_OPENCTM_OPENCTM_TEST_UTIL_H_

// Helpers for the codec's tests: memory streams, a byte-string builder and a small
// mesh description that can be saved with any method and codec.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/scene/data/common/openctm/openctm.h"
#include "engine/scene/data/common/openctm/openctm_internal.h"
#include "gtest/gtest.h"

namespace corvane {
namespace testing {

struct MemorySource {
  const uint8_t* data;
  size_t size;
  size_t position = 0;
};

inline CTMuint ReadFromMemory(void* buffer, CTMuint count, void* userData) {
  MemorySource* source = static_cast<MemorySource*>(userData);
  const size_t left = source->size - source->position;
  const size_t n = count < left ? count : left;
  if (n > 0) std::memcpy(buffer, source->data + source->position, n);
  source->position += n;
  return static_cast<CTMuint>(n);
}

inline CTMuint AppendToVector(const void* buffer, CTMuint count, void* userData) {
  std::vector<uint8_t>* out = static_cast<std::vector<uint8_t>*>(userData);
  const uint8_t* bytes = static_cast<const uint8_t*>(buffer);
  out->insert(out->end(), bytes, bytes + count);
  return count;
}

// Builds byte strings field by field.
class BlobBuilder {
 public:
  BlobBuilder& Uint(CTMuint value) {
    for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<uint8_t>(value >> (8 * i)));
    return *this;
  }
  BlobBuilder& Float(float value) {
    CTMuint bits;
    std::memcpy(&bits, &value, 4);
    return Uint(bits);
  }
  BlobBuilder& Tag(const char* tag) {
    bytes_.insert(bytes_.end(), tag, tag + 4);
    return *this;
  }
  BlobBuilder& String(const std::string& text) {
    Uint(static_cast<CTMuint>(text.size()));
    bytes_.insert(bytes_.end(), text.begin(), text.end());
    return *this;
  }
  BlobBuilder& Bytes(const std::vector<uint8_t>& bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
  }
  // The file header (magic, version 5, method word, counts, flags, comment).
  BlobBuilder& Header(CTMuint method, CTMuint vertices, CTMuint triangles, CTMuint uvMaps = 0,
                      CTMuint attribMaps = 0, CTMuint flags = 0,
                      const std::string& comment = "") {
    Tag("OCTM").Uint(5).Uint(method).Uint(vertices).Uint(triangles).Uint(uvMaps);
    return Uint(attribMaps).Uint(flags).String(comment);
  }
  // One packed record of the words, coded with `codec`.
  BlobBuilder& Packed(const std::vector<CTMuint>& words, CTMuint count, CTMuint size,
                      bool zigzag = false, CTMenum codec = CTM_CODEC_ZLIB) {
    CTMcontext* context = ctmNewContext(CTM_EXPORT);
    ctmCompressionCodec(context, codec);
    context->writeFn = AppendToVector;
    context->userData = &bytes_;
    CtmWritePacked(context, words.data(), count, size, zigzag);
    ctmFreeContext(context);
    return *this;
  }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

// A mesh with optional normals, one optional UV map and one optional attribute map.
struct TestMesh {
  std::vector<float> vertices;
  std::vector<CTMuint> indices;
  std::vector<float> normals;
  std::vector<float> uv;
  std::string uvName = "UV";
  std::string uvFile;
  std::vector<float> attrib;
  std::string attribName = "Color";

  CTMuint VertexCount() const { return static_cast<CTMuint>(vertices.size() / 3); }
  CTMuint TriangleCount() const { return static_cast<CTMuint>(indices.size() / 3); }
};

// Saves `mesh`; `error` receives the context's error after the save.
inline std::vector<uint8_t> SaveMesh(const TestMesh& mesh, CTMenum method,
                                     CTMenum codec = CTM_CODEC_ZLIB,
                                     float vertexPrecision = 1.0f / 1024.0f,
                                     CTMenum* error = nullptr) {
  std::vector<uint8_t> out;
  CTMcontext* context = ctmNewContext(CTM_EXPORT);
  ctmCompressionMethod(context, method);
  ctmCompressionCodec(context, codec);
  ctmVertexPrecision(context, vertexPrecision);
  ctmDefineMesh(context, mesh.vertices.data(), mesh.VertexCount(), mesh.indices.data(),
                mesh.TriangleCount(), mesh.normals.empty() ? nullptr : mesh.normals.data());
  if (!mesh.uv.empty()) {
    ctmAddUVMap(context, mesh.uv.data(), mesh.uvName.c_str(), mesh.uvFile.c_str());
  }
  if (!mesh.attrib.empty()) ctmAddAttribMap(context, mesh.attrib.data(), mesh.attribName.c_str());
  ctmSaveCustom(context, AppendToVector, &out);
  const CTMenum e = ctmGetError(context);
  if (error != nullptr) *error = e;
  ctmFreeContext(context);
  return out;
}

// Loads `bytes` into a new import context (the caller frees it).
inline CTMcontext* LoadBytes(const std::vector<uint8_t>& bytes, const CTMlimits* limits = nullptr) {
  CTMcontext* context = ctmNewContext(CTM_IMPORT);
  if (limits != nullptr) ctmSetLimits(context, *limits);
  MemorySource source{bytes.data(), bytes.size()};
  ctmLoadCustom(context, ReadFromMemory, &source);
  return context;
}

// As LoadBytes, with the bytes read in place (ctmLoadBytes) instead of through a reader.
inline CTMcontext* LoadBytesInPlace(const std::vector<uint8_t>& bytes,
                                    const CTMlimits* limits = nullptr) {
  CTMcontext* context = ctmNewContext(CTM_IMPORT);
  if (limits != nullptr) ctmSetLimits(context, *limits);
  ctmLoadBytes(context, bytes.data(), bytes.size());
  return context;
}

// The error a load of `bytes` leaves; a load of them in place must leave the same.
inline CTMenum LoadError(const std::vector<uint8_t>& bytes, const CTMlimits* limits = nullptr) {
  CTMcontext* context = LoadBytes(bytes, limits);
  const CTMenum error = ctmGetError(context);
  ctmFreeContext(context);
  CTMcontext* inPlace = LoadBytesInPlace(bytes, limits);
  EXPECT_EQ(ctmGetError(inPlace), error) << "in place";
  ctmFreeContext(inPlace);
  return error;
}

}  // namespace testing
}  // namespace corvane

#endif  // CORVANE_ENGINE_SCENE_DATA_COMMON_OPENCTM_OPENCTM_TEST_UTIL_H_
