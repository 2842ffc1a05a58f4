#ifndef CORVANE_ENGINE_GEOMETRY_MESH_GL_VBO_H_
#define CORVANE_ENGINE_GEOMETRY_MESH_GL_VBO_H_

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "engine/util/dbg/errors.h"
#include "orel/base/referentptr.h"
#include "orel/gfx/gltypes.h"
#include "orel/gfx/graphicsmanager.h"

namespace corvane {

// The number of T in `num_bytes`, which must be a whole number of them.
template <typename T>
size_t NumBytesToNumTypeExact(size_t num_bytes) {
  CV_EXPECT(num_bytes % sizeof(T) == 0);
  return num_bytes / sizeof(T);
}

// One GL buffer object mirroring a vector of elements (indices, packed vertex entries or
// whole vertices). It starts with exactly the bytes of its first contents, grows by
// doubling, and takes only the new tail of a vector that grew. GL thread only.
class VBO {
 public:
  static constexpr GLenum kArrayBuffer = 0x8892;
  static constexpr GLenum kElementArrayBuffer = 0x8893;

  template <typename T>
  VBO(const orel::base::ReferentPtr<orel::gfx::GraphicsManager>& gm,
      const std::vector<T>& elements, GLenum usage, GLenum target)
      : gm_(gm), handle_(0), usage_(usage), target_(target), size_(0), capacity_(0) {
    InitBuffer();
    FitExactly(elements);
  }
  ~VBO();
  VBO(const VBO&) = delete;
  VBO& operator=(const VBO&) = delete;

  // Names a new buffer object; fatal when GL gives none.
  void InitBuffer();
  // Storage of exactly the elements' bytes, filled with them.
  template <typename T>
  void FitExactly(const std::vector<T>& elements) {
    CV_EXPECT(!elements.empty());
    size_ = capacity_ = elements.size() * sizeof(T);
    UploadAll(elements.data());
  }
  // (Re)allocates the whole storage from `data`.
  void UploadAll(const void* data);
  // New, empty storage of `bytes`; the old contents are gone.
  void SetCapacity(size_t bytes);
  // Doubles the capacity until it holds `target_capacity_in_bytes`, then SetCapacity.
  void GrowCapacity(size_t target_capacity_in_bytes);

  // Uploads the elements the buffer does not hold yet. The vector must have grown since
  // the last upload (fatal otherwise): callers check that first.
  template <typename T>
  void SetData(const std::vector<T>& elements) {
    CV_EXPECT(!elements.empty());
    size_t start = NumBytesToNumTypeExact<T>(size_);
    CV_EXPECT(start < elements.size());
    SetData(elements, start);
  }
  // Uploads elements from `start` on after the bytes in use; when the storage is too
  // small it grows and everything is uploaded again from element 0.
  template <typename T>
  void SetData(const std::vector<T>& elements, size_t start) {
    size_t bytes = (elements.size() - start) * sizeof(T);
    const size_t needed = size_ + bytes;
    if (capacity_ < needed) {
      size_ = 0;
      GrowCapacity(needed);
      start = 0;
      bytes = needed;
    }
    Bind();
    gm_->BufferSubData(target_, static_cast<GLintptr>(size_), static_cast<GLsizeiptr>(bytes),
                       &elements[start]);
    Unbind();
    size_ += bytes;
  }

  void Bind();
  void Unbind();

  GLuint handle() const { return handle_; }
  // Bytes uploaded so far, from the start of the buffer; drawing uses only these.
  size_t size_in_bytes() const { return size_; }
  size_t capacity_in_bytes() const { return capacity_; }
  // Makes the next SetData rewrite the whole vector from offset 0; storage stays.
  void ResetUsedBytes() { size_ = 0; }

 private:
  orel::base::ReferentPtr<orel::gfx::GraphicsManager> gm_;
  GLuint handle_;
  GLenum usage_;
  GLenum target_;
  size_t size_;      // Bytes in use, from the start of the buffer.
  size_t capacity_;  // Bytes of GL storage.
};

// The index buffer (16-bit indices) and the vertex buffer of one mesh. The mesh's `vbo`
// handle owns it through util::make_unique_void.
class IndexedVBO {
 public:
  template <typename T>
  IndexedVBO(const orel::base::ReferentPtr<orel::gfx::GraphicsManager>& gm,
             const std::vector<uint16_t>& indices, const std::vector<T>& vertices,
             GLenum usage)
      : index_buffer_(gm, indices, usage, VBO::kElementArrayBuffer),
        vertex_buffer_(gm, vertices, usage, VBO::kArrayBuffer) {}

  VBO& IndexBuffer() { return index_buffer_; }
  VBO& VertexBuffer() { return vertex_buffer_; }

  // The index buffer, then the vertex buffer.
  void Bind();
  void Unbind();

 private:
  // Destroyed in reverse: the vertex buffer first.
  VBO index_buffer_;
  VBO vertex_buffer_;
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_GEOMETRY_MESH_GL_VBO_H_
