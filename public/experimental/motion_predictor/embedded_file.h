#ifndef CORVANE_PUBLIC_EXPERIMENTAL_MOTION_PREDICTOR_EMBEDDED_FILE_H_
#define CORVANE_PUBLIC_EXPERIMENTAL_MOTION_PREDICTOR_EMBEDDED_FILE_H_

#include <cstdint>

namespace corvane {

// One file compiled into the program.
struct EmbeddedFile {
  const char* name;
  const unsigned char* data;
  uint32_t size;
  // MD5 of the contents.
  unsigned char digest[16];
};

// The program's embedded files; the table ends with an entry whose name is null.
const EmbeddedFile* GetEmbeddedFileTable();

}  // namespace corvane

#endif  // CORVANE_PUBLIC_EXPERIMENTAL_MOTION_PREDICTOR_EMBEDDED_FILE_H_
