#ifndef CORVANE_ENGINE_RENDERING_BASEGL_CLIENT_BITMAP_H_
#define CORVANE_ENGINE_RENDERING_BASEGL_CLIENT_BITMAP_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace corvane {

enum ImageFormat : int32_t {
  BITMAP_FORMAT_NONE = 0,
  BITMAP_FORMAT_RGBA_8888 = 1,
  BITMAP_FORMAT_RGB_565 = 4,
  BITMAP_FORMAT_RGBA_4444 = 7,
  BITMAP_FORMAT_A_8 = 8,
  BITMAP_FORMAT_RGB_888 = 9,
  BITMAP_FORMAT_BGRA_8888 = 10,
};

struct ImageSize {
  int32_t width = 0;
  int32_t height = 0;

  // "ImageSize(width: %d, height %d)".
  std::string ToString() const;
};

// Bytes of one texel; fatal for a format without a texel size.
size_t bytesPerTexelForFormat(ImageFormat format);
// "BITMAP_FORMAT_..." or "(unknown image format!)".
const char* ImageFormatName(ImageFormat format);
// Whether the format has a texel size (bytesPerTexelForFormat is not fatal for it).
bool HasTexelSize(ImageFormat format);
// Whether the format can be uploaded to a GL texture.
bool HasGlUpload(ImageFormat format);

// The texel at `texel` as 0xRRGGBBAA. False, with *out = 0xFFFFFFFF, when the texel
// does not lie wholly in [texel, end).
bool ExpandToRGBA8888(ImageFormat format, const uint8_t* texel, const uint8_t* end,
                      uint32_t* out);

// A decoded image handed in by the host: rows top row first, no padding.
class ClientBitmap {
 public:
  ClientBitmap(int32_t width, int32_t height, ImageFormat format)
      : width_(width), height_(height), format_(format) {}
  virtual ~ClientBitmap() = default;

  virtual const void* pixelData() const = 0;
  virtual void* mutablePixelData() = 0;
  // The number of bytes behind pixelData(): what the host really holds, which the
  // engine checks against the claimed size before reading.
  virtual size_t pixelDataSize() const = 0;

  ImageSize sizeInPx() const { return ImageSize{width_, height_}; }
  ImageFormat format() const { return format_; }
  size_t bytesPerTexel() const { return bytesPerTexelForFormat(format_); }
  // "size:  <ImageSize>, format <name>, address <pointer>".
  std::string ToString() const;

 private:
  int32_t width_;
  int32_t height_;
  ImageFormat format_;
};

// Why `bitmap` cannot become a texture, or "" when it can: a side not positive or
// above `max_texture_size`, a format without GL upload, or a pixel buffer whose length
// is not width * height * bytes per texel (computed without overflow).
std::string CheckClientBitmap(const ClientBitmap& bitmap, int64_t max_texture_size);

}  // namespace corvane

#endif  // CORVANE_ENGINE_RENDERING_BASEGL_CLIENT_BITMAP_H_
