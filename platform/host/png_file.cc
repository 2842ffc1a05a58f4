/*
 * Writes and reads RGBA pixel buffers as PNG files through libpng. Both directions share one error
 * path: OnPngError saves libpng's message in a local string and jumps back to the setjmp of the
 * running function, which frees the libpng structs, sets the caller's error and returns false. The
 * file handle closes itself on return.
 */
#include "platform/host/png_file.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace kxhost {
namespace {

// PNG's own limit on a side.
constexpr int64_t kMaxPngSide = 0x7FFFFFFF;

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// libpng requires that an error handler does not return, so this one has to end in the jump.
void OnPngError(png_structp png, png_const_charp message) {
  auto* error = static_cast<std::string*>(png_get_error_ptr(png));
  if (error) *error = message;
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

}  // namespace

bool WritePngFile(const std::string& path, int64_t width, int64_t height,
                  const std::vector<uint8_t>& rgba, std::string* error) {
  // Checked before the file is opened, as opening it for writing empties an existing one. A 2 x 3
  // image needs 2 * 3 * 4 = 24 bytes. With both sides at most 2^31 - 1, the product stays below
  // 2^64 and cannot wrap.
  if (width <= 0 || height <= 0 || width > kMaxPngSide || height > kMaxPngSide ||
      static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4u !=
          static_cast<uint64_t>(rgba.size())) {
    *error = "expected width > 0, height > 0 and width x height x 4 bytes of pixels";
    return false;
  }
  File file(std::fopen(path.c_str(), "wb"));
  if (!file) {
    *error = "cannot open " + path + " for writing: " + std::strerror(errno);
    return false;
  }
  std::string png_error;
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, &png_error, OnPngError, OnPngWarning);
  if (!png) {
    *error = "cannot make a PNG writer";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  // Errors in the libpng calls below land here. The jump runs no destructors, so create no object
  // that needs one between here and the destroy call.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    *error = "cannot write " + path + ": " + (png_error.empty() ? "PNG error" : png_error);
    return false;
  }
  png_init_io(png, file.get());
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  const size_t stride = static_cast<size_t>(width) * 4u;
  for (int64_t y = 0; y < height; ++y) {
    png_write_row(png, rgba.data() + static_cast<size_t>(y) * stride);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Buffered bytes may reach the disk only now, and FileCloser ignores the result of fclose, so
  // this flush is what reports a full disk.
  if (std::fflush(file.get()) != 0 || std::ferror(file.get())) {
    *error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

bool ReadPngFile(const std::string& path, int32_t* width, int32_t* height,
                 std::vector<uint8_t>* rgba, std::string* error) {
  File file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    *error = "cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  std::string png_error;
  png_structp png =
      png_create_read_struct(PNG_LIBPNG_VER_STRING, &png_error, OnPngError, OnPngWarning);
  if (!png) {
    *error = "cannot make a PNG reader";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    *error = "cannot read " + path + ": " + (png_error.empty() ? "PNG error" : png_error);
    return false;
  }
  png_init_io(png, file.get());
  // Must precede png_read_info, which then refuses a larger side; the buffer below is thus at most
  // 16384 * 16384 * 4 bytes, 1 GiB.
  png_set_user_limits(png, 16384, 16384);
  png_read_info(png, info);
  // These four calls bring palette, gray, 16-bit and alpha-less images to 8-bit RGBA, 4 bytes a
  // pixel, with 0xFF (opaque) for a missing alpha. png_read_update_info must follow them and
  // precede the first row.
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  png_read_update_info(png, info);
  const png_uint_32 w = png_get_image_width(png, info);
  const png_uint_32 h = png_get_image_height(png, info);
  rgba->assign(static_cast<size_t>(w) * h * 4u, 0);
  for (png_uint_32 y = 0; y < h; ++y) {
    png_read_row(png, rgba->data() + static_cast<size_t>(y) * w * 4u, nullptr);
  }
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  *width = static_cast<int32_t>(w);
  *height = static_cast<int32_t>(h);
  return true;
}

}  // namespace kxhost
