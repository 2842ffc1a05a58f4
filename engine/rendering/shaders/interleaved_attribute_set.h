#ifndef CORVANE_ENGINE_RENDERING_SHADERS_INTERLEAVED_ATTRIBUTE_SET_H_
#define CORVANE_ENGINE_RENDERING_SHADERS_INTERLEAVED_ATTRIBUTE_SET_H_

#include <cstdint>
#include <string>
#include <vector>

#include "orel/base/referentptr.h"
#include "orel/gfx/gltypes.h"
#include "orel/gfx/graphicsmanager.h"

namespace corvane {

// A GL name or location that is not there: all 32 bits set.
constexpr GLuint kBadGLHandle = 0xFFFFFFFFu;

// One attribute inside an interleaved vertex.
struct ShaderAttribute {
  std::string name;
  uint32_t size_in_bytes;
  GLenum type;
  uint32_t size_of_type;
  int32_t offset_in_bytes;
  bool normalized;
  GLint location;

  ShaderAttribute(std::string name, uint32_t size_in_bytes, int32_t offset_in_bytes,
                  GLenum type, uint32_t size_of_type, bool normalized);
  // A float attribute.
  ShaderAttribute(std::string name, uint32_t size_in_bytes, int32_t offset_in_bytes);

  // The number of components GL reads.
  GLint Components() const { return static_cast<GLint>(size_in_bytes / size_of_type); }
};

// How one interleaved vertex record feeds a program's attributes.
class InterleavedAttributeSet {
 public:
  InterleavedAttributeSet(orel::base::ReferentPtr<orel::gfx::GraphicsManager> graphics_manager,
                          int32_t stride);

  // A float attribute at `offset_in_bytes`; the stride stays.
  void AddAttribute(const std::string& name, uint32_t size_in_bytes, int32_t offset_in_bytes);
  // A float attribute at the current stride, which then grows by its size.
  void AppendAttribute(const std::string& name, uint32_t size_in_bytes);

  // Looks up every attribute's location in `program`.
  void LoadLocations(GLuint program);
  void EnableAll();
  void DisableAll();
  // glVertexAttribPointer for each attribute, offsets counted from `base` bytes into the
  // bound array buffer.
  void BindPointers(uint32_t base = 0);

  int32_t stride() const { return stride_; }
  const std::vector<ShaderAttribute>& attributes() const { return attributes_; }

 private:
  orel::base::ReferentPtr<orel::gfx::GraphicsManager> graphics_manager_;
  int32_t stride_;
  std::vector<ShaderAttribute> attributes_;
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_RENDERING_SHADERS_INTERLEAVED_ATTRIBUTE_SET_H_
