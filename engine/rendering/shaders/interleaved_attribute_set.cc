/*
 * Describes a vertex record as a list of named float slices and passes that description to GL. The
 * set is filled first, then LoadLocations stores each attribute's location for one program, and
 * the enable, disable and pointer calls read those stored locations. All attributes share one
 * stride, so it must be final before BindPointers runs.
 */
#include "engine/rendering/shaders/interleaved_attribute_set.h"

#include <cstdint>
#include <utility>

#include "engine/util/dbg/errors.h"
#include "engine/util/dbg/log.h"

namespace corvane {

namespace {
void ExpectIn(bool condition, const char* expression) {
  Expect(condition, expression, "ShaderAttribute", __FILE__, __LINE__);
}
}  // namespace

ShaderAttribute::ShaderAttribute(std::string attribute_name, uint32_t size, int32_t offset,
                                 GLenum component_type, uint32_t component_size,
                                 bool normalize)
    : name(std::move(attribute_name)),
      size_in_bytes(size),
      type(component_type),
      size_of_type(component_size),
      offset_in_bytes(offset),
      normalized(normalize),
      location(static_cast<GLint>(kBadGLHandle)) {
  ExpectIn(offset_in_bytes >= 0, "offset_in_bytes >= 0");
  ExpectIn(size_in_bytes > 0, "size_in_bytes > 0");
  // The zero test comes first so that the remainder never divides by zero. A size of 16 with
  // 4-byte floats passes and gives 4 components; a size of 10 leaves a remainder of 2 and fails.
  ExpectIn(size_of_type != 0 && size_in_bytes % size_of_type == 0,
           "size_in_bytes % size_of_type == 0");
}

ShaderAttribute::ShaderAttribute(std::string attribute_name, uint32_t size, int32_t offset)
    : ShaderAttribute(std::move(attribute_name), size, offset, GL_FLOAT, 4, false) {}

InterleavedAttributeSet::InterleavedAttributeSet(
    orel::base::ReferentPtr<orel::gfx::GraphicsManager> graphics_manager, int32_t stride)
    : graphics_manager_(std::move(graphics_manager)), stride_(stride) {}

void InterleavedAttributeSet::AddAttribute(const std::string& name, uint32_t size_in_bytes,
                                           int32_t offset_in_bytes) {
  attributes_.emplace_back(name, size_in_bytes, offset_in_bytes);
}

void InterleavedAttributeSet::AppendAttribute(const std::string& name, uint32_t size_in_bytes) {
  // The old stride is the new offset, so it is read before it grows: from stride 0, appending 8
  // and then 4 bytes gives offsets 0 and 8 and a stride of 12.
  attributes_.emplace_back(name, size_in_bytes, stride_);
  stride_ += static_cast<int32_t>(size_in_bytes);
}

void InterleavedAttributeSet::LoadLocations(GLuint program) {
  for (ShaderAttribute& attribute : attributes_) {
    SLOG(kLogGLResources, "Adding attribute %s", attribute.name.c_str());
    attribute.location = graphics_manager_->GetAttribLocation(program, attribute.name.c_str());
  }
}

void InterleavedAttributeSet::EnableAll() {
  for (const ShaderAttribute& attribute : attributes_) {
    graphics_manager_->EnableVertexAttribArray(static_cast<GLuint>(attribute.location));
  }
}

void InterleavedAttributeSet::DisableAll() {
  for (const ShaderAttribute& attribute : attributes_) {
    graphics_manager_->DisableVertexAttribArray(static_cast<GLuint>(attribute.location));
  }
}

void InterleavedAttributeSet::BindPointers(uint32_t base) {
  for (const ShaderAttribute& attribute : attributes_) {
    // With an array buffer bound, GL takes the pointer argument as a byte offset: base 100 and
    // offset 24 give 124.
    const uintptr_t offset = base + static_cast<uint32_t>(attribute.offset_in_bytes);
    graphics_manager_->VertexAttribPointer(
        static_cast<GLuint>(attribute.location), attribute.Components(), attribute.type,
        attribute.normalized ? GL_TRUE : GL_FALSE, stride_, reinterpret_cast<const void*>(offset));
  }
}

}  // namespace corvane
