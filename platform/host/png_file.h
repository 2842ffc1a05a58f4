#ifndef PLATFORM_HOST_PNG_FILE_H_
#define PLATFORM_HOST_PNG_FILE_H_

#include <cstdint>
#include <string>
#include <vector>

namespace kxhost {

// Writes 8-bit RGBA pixels, top row first, as a PNG file. False with `error` set when
// the size does not match the pixels or the file cannot be written.
bool WritePngFile(const std::string& path, int64_t width, int64_t height,
                  const std::vector<uint8_t>& rgba, std::string* error);

// Reads a PNG file as 8-bit RGBA, top row first. False with `error` set on failure.
bool ReadPngFile(const std::string& path, int32_t* width, int32_t* height,
                 std::vector<uint8_t>* rgba, std::string* error);

}  // namespace kxhost

#endif  // PLATFORM_HOST_PNG_FILE_H_
