/*
 * Manages the storage of GL buffers: naming, allocating, growing and deleting them. Calls that
 * allocate storage bind the buffer first and leave its target unbound.
 */
#include "engine/geometry/mesh/gl/vbo.h"

namespace corvane {

VBO::~VBO() {
  if (handle_ != 0) {
    gm_->DeleteBuffers(1, &handle_);
    handle_ = 0;
  }
}

void VBO::InitBuffer() {
  gm_->GenBuffers(1, &handle_);
  CV_EXPECT(handle_ != 0);
}

void VBO::UploadAll(const void* data) {
  Bind();
  gm_->BufferData(target_, static_cast<GLsizeiptr>(capacity_), data, usage_);
  Unbind();
}

void VBO::SetCapacity(size_t bytes) {
  size_ = 0;
  capacity_ = bytes;
  Bind();
  gm_->BufferData(target_, static_cast<GLsizeiptr>(bytes), nullptr, usage_);
  Unbind();
}

void VBO::GrowCapacity(size_t target_capacity_in_bytes) {
  // The limit keeps the doubling from overflowing.
  CV_EXPECT(target_capacity_in_bytes < (std::numeric_limits<size_t>::max() >> 1));
  // Needs a capacity above zero, since doubling 0 would never end. From 100 bytes, a need of 350
  // gives 400.
  size_t capacity = capacity_;
  while (capacity < target_capacity_in_bytes) capacity *= 2;
  SetCapacity(capacity);
}

void VBO::Bind() { gm_->BindBuffer(target_, handle_); }

void VBO::Unbind() { gm_->BindBuffer(target_, 0); }

void IndexedVBO::Bind() {
  index_buffer_.Bind();
  vertex_buffer_.Bind();
}

void IndexedVBO::Unbind() {
  index_buffer_.Unbind();
  vertex_buffer_.Unbind();
}

}  // namespace corvane
