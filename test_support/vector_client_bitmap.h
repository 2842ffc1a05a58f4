#ifndef CORVANE_TEST_SUPPORT_VECTOR_CLIENT_BITMAP_H_
#define CORVANE_TEST_SUPPORT_VECTOR_CLIENT_BITMAP_H_

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/rendering/baseGL/client_bitmap.h"

namespace corvane {
namespace testing {

// A ClientBitmap that owns its bytes; the claimed size need not match them.
class VectorClientBitmap : public ClientBitmap {
 public:
  VectorClientBitmap(int32_t width, int32_t height, ImageFormat format,
                     std::vector<uint8_t> bytes)
      : ClientBitmap(width, height, format), bytes_(std::move(bytes)) {}

  // A width x height RGBA_8888 bitmap with every texel `rgba` (bytes R, G, B, A).
  static VectorClientBitmap Filled(int32_t width, int32_t height, uint32_t rgba) {
    std::vector<uint8_t> bytes;
    for (int64_t i = 0; i < static_cast<int64_t>(width) * height; ++i) {
      bytes.push_back(static_cast<uint8_t>(rgba >> 24));
      bytes.push_back(static_cast<uint8_t>(rgba >> 16));
      bytes.push_back(static_cast<uint8_t>(rgba >> 8));
      bytes.push_back(static_cast<uint8_t>(rgba));
    }
    return VectorClientBitmap(width, height, BITMAP_FORMAT_RGBA_8888, std::move(bytes));
  }

  const void* pixelData() const override { return bytes_.empty() ? nullptr : bytes_.data(); }
  void* mutablePixelData() override { return bytes_.empty() ? nullptr : bytes_.data(); }
  size_t pixelDataSize() const override { return bytes_.size(); }

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace testing
}  // namespace corvane

#endif  // CORVANE_TEST_SUPPORT_VECTOR_CLIENT_BITMAP_H_
