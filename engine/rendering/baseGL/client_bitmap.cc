/*
 * Holds the facts about each pixel format and uses them to read single texels and to vet a bitmap
 * before it becomes a texture. The format switches depend on one another: a format added to one of
 * them has to be considered in the others. CheckClientBitmap runs its tests in an order where the
 * earlier ones make the later arithmetic valid.
 */
#include "engine/rendering/baseGL/client_bitmap.h"

#include <limits>

#include "engine/util/dbg/errors.h"
#include "engine/util/stringprintf.h"

namespace corvane {

std::string ImageSize::ToString() const {
  return StringPrintf("ImageSize(width: %s, height %s)", StringPrintf("%d", width).c_str(),
                      StringPrintf("%d", height).c_str());
}

// Has to list the same formats as bytesPerTexelForFormat. One listed here but not there would pass
// this check and then hit the fatal error.
bool HasTexelSize(ImageFormat format) {
  switch (format) {
    case BITMAP_FORMAT_RGBA_8888:
    case BITMAP_FORMAT_RGB_565:
    case BITMAP_FORMAT_RGBA_4444:
    case BITMAP_FORMAT_A_8:
    case BITMAP_FORMAT_RGB_888:
    case BITMAP_FORMAT_BGRA_8888:
      return true;
    default:
      return false;
  }
}

bool HasGlUpload(ImageFormat format) {
  // BGRA texels can be measured and expanded, but GlTextureFormat has no GL values for them.
  return HasTexelSize(format) && format != BITMAP_FORMAT_BGRA_8888;
}

size_t bytesPerTexelForFormat(ImageFormat format) {
  switch (format) {
    case BITMAP_FORMAT_RGBA_8888:
    case BITMAP_FORMAT_BGRA_8888:
      return 4;
    case BITMAP_FORMAT_RGB_565:
    case BITMAP_FORMAT_RGBA_4444:
      return 2;
    case BITMAP_FORMAT_A_8:
      return 1;
    case BITMAP_FORMAT_RGB_888:
      return 3;
    default:
      CV_RUNTIME_ERROR("attempt to calculate bytes per texel on unsupported format %s",
                       ImageFormatName(format));
  }
}

const char* ImageFormatName(ImageFormat format) {
  switch (format) {
    case BITMAP_FORMAT_NONE:
      return "BITMAP_FORMAT_NONE";
    case BITMAP_FORMAT_RGBA_8888:
      return "BITMAP_FORMAT_RGBA_8888";
    case BITMAP_FORMAT_RGB_565:
      return "BITMAP_FORMAT_RGB_565";
    case BITMAP_FORMAT_RGBA_4444:
      return "BITMAP_FORMAT_RGBA_4444";
    case BITMAP_FORMAT_A_8:
      return "BITMAP_FORMAT_A_8";
    case BITMAP_FORMAT_RGB_888:
      return "BITMAP_FORMAT_RGB_888";
    case BITMAP_FORMAT_BGRA_8888:
      return "BITMAP_FORMAT_BGRA_8888";
  }
  // Reached by an integer cast to the enum that matches no enumerator, such as 5.
  return "(unknown image format!)";
}

bool ExpandToRGBA8888(ImageFormat format, const uint8_t* texel, const uint8_t* end,
                      uint32_t* out) {
  *out = 0xFFFFFFFFu;
  const size_t size = bytesPerTexelForFormat(format);
  // The order of the pointers is tested first, because a negative difference cast to size_t would
  // look like a huge buffer.
  if (end < texel || static_cast<size_t>(end - texel) < size) return false;
  uint32_t r = 0, g = 0, b = 0, a = 255;
  switch (format) {
    case BITMAP_FORMAT_RGBA_8888:
      r = texel[0], g = texel[1], b = texel[2], a = texel[3];
      break;
    case BITMAP_FORMAT_RGB_565: {
      // The first byte is the high one: F8 1F gives 0xF81F, with red 31, green 0 and blue 31,
      // which expands to 0xFF00FFFF.
      const uint32_t v = (static_cast<uint32_t>(texel[0]) << 8) | texel[1];
      // Adding about half the divisor rounds to nearest: a 5-bit 16 gives (4080 + 15) / 31 = 132,
      // and 31 gives exactly 255.
      r = ((v >> 11) * 255 + 15) / 31;
      g = (((v >> 5) & 0x3F) * 255 + 31) / 63;
      b = ((v & 0x1F) * 255 + 15) / 31;
      break;
    }
    case BITMAP_FORMAT_RGBA_4444:
      // 255 / 15 is 17, so a 4-bit value has its hex digit doubled: 1 becomes 0x11 and 0xF becomes
      // 0xFF.
      r = ((texel[0] >> 4) * 255u + 7) / 15;
      g = ((texel[0] & 0xFu) * 255u + 7) / 15;
      b = ((texel[1] >> 4) * 255u + 7) / 15;
      a = ((texel[1] & 0xFu) * 255u + 7) / 15;
      break;
    case BITMAP_FORMAT_A_8:
      // Colour stays black, so 0x80 expands to 0x00000080.
      a = texel[0];
      break;
    case BITMAP_FORMAT_RGB_888:
      r = texel[0], g = texel[1], b = texel[2];
      break;
    case BITMAP_FORMAT_BGRA_8888:
      r = texel[2], g = texel[1], b = texel[0], a = texel[3];
      break;
    default:
      return false;
  }
  *out = r << 24 | g << 16 | b << 8 | a;
  return true;
}

std::string ClientBitmap::ToString() const {
  return StringPrintf("size:  %s, format %s, address %p", sizeInPx().ToString().c_str(),
                      ImageFormatName(format_), pixelData());
}

std::string CheckClientBitmap(const ClientBitmap& bitmap, int64_t max_texture_size) {
  const ImageSize size = bitmap.sizeInPx();
  if (size.width <= 0 || size.height <= 0) {
    return StringPrintf("invalid size %dx%d", size.width, size.height);
  }
  if (size.width > max_texture_size || size.height > max_texture_size) {
    return StringPrintf("size %dx%d exceeds the largest texture side %lld", size.width,
                        size.height, static_cast<long long>(max_texture_size));
  }
  // Must come before bytesPerTexel(), which is fatal for a format without a texel size. A bad
  // format from the host thus yields a message instead.
  if (!HasGlUpload(bitmap.format())) {
    return StringPrintf("unsupported format %s", ImageFormatName(bitmap.format()));
  }
  // Both sides are positive int32, so the product fits in 64 bits; the texel size is
  // at most 4, so the byte count fits too.
  const uint64_t texels = static_cast<uint64_t>(size.width) * static_cast<uint64_t>(size.height);
  const uint64_t bytes = texels * bitmap.bytesPerTexel();
  // The length must match exactly, so a longer buffer is refused too: 2 x 2 RGBA_8888 needs 16
  // bytes, and neither 12 nor 20 will do.
  if (bitmap.pixelData() == nullptr || bytes != static_cast<uint64_t>(bitmap.pixelDataSize())) {
    return StringPrintf("%dx%d %s needs %llu bytes, the buffer holds %llu", size.width,
                        size.height, ImageFormatName(bitmap.format()),
                        static_cast<unsigned long long>(bytes),
                        static_cast<unsigned long long>(bitmap.pixelDataSize()));
  }
  return std::string();
}

}  // namespace corvane
