// Checked allocation, stream primitives and packed data records of the mesh codec.

#include <lzma.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "engine/scene/data/common/openctm/openctm_internal.h"

namespace corvane {

namespace {

constexpr uint64_t kMaxUint32 = 0xFFFFFFFFu;
// Streams are read in pieces of this size, so a buffer grows with what arrived.
constexpr size_t kReadPiece = 64 * 1024;
// Decoded payloads start with a buffer of at most this size and grow by doubling.
constexpr size_t kFirstDecodeBuffer = 64 * 1024;

// Makes room for more output: doubles the buffer (at least kFirstDecodeBuffer), never
// past `expected`. False when it is already that large or memory runs out.
bool GrowDecodeBuffer(size_t expected, std::vector<uint8_t>* output) {
  if (output->size() >= expected) return false;
  size_t next = std::max<size_t>(output->size() * 2, kFirstDecodeBuffer);
  next = std::min(next, expected);
  try {
    output->resize(next);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// Runs `step` (one call of a streaming decoder over [output + done, output + size))
// until the stream ends, growing the output as it fills. True only when the stream
// ended with exactly `expected` bytes out.
//   step(out, avail, &produced) -> kStepEnd, kStepProgress or kStepStuck.
enum StepResult { kStepEnd, kStepProgress, kStepStuck, kStepError };

template <typename Step>
bool DecodeLoop(size_t expected, std::vector<uint8_t>* output, Step step) {
  output->clear();
  size_t done = 0;
  for (;;) {
    if (done == output->size() && output->size() < expected &&
        !GrowDecodeBuffer(expected, output)) {
      return false;
    }
    size_t produced = 0;
    const StepResult result = step(output->data() + done, output->size() - done, &produced);
    done += produced;
    if (result == kStepEnd) return done == expected;
    if (result == kStepError) return false;
    if (result == kStepStuck) {
      // Only a full buffer below the expected size may continue.
      if (done != output->size() || output->size() >= expected) return false;
    }
  }
}

bool ZlibDecode(const uint8_t* payload, size_t size, size_t expected,
                std::vector<uint8_t>* output) {
  if (size > kMaxUint32) return false;
  z_stream stream;
  std::memset(&stream, 0, sizeof(stream));
  if (inflateInit(&stream) != Z_OK) return false;
  stream.next_in = const_cast<Bytef*>(payload);
  stream.avail_in = static_cast<uInt>(size);
  const bool ok = DecodeLoop(expected, output, [&](uint8_t* out, size_t avail,
                                                   size_t* produced) {
    stream.next_out = out;
    stream.avail_out = static_cast<uInt>(std::min<size_t>(avail, kMaxUint32));
    const uInt before = stream.avail_out;
    const int result = inflate(&stream, Z_NO_FLUSH);
    *produced = before - stream.avail_out;
    if (result == Z_STREAM_END) return kStepEnd;
    if (result == Z_OK) return kStepProgress;
    if (result == Z_BUF_ERROR) return kStepStuck;
    return kStepError;
  });
  inflateEnd(&stream);
  return ok;
}

bool LzmaDecode(const uint8_t* payload, size_t size, const uint8_t properties[5],
                size_t expected, std::vector<uint8_t>* output) {
  unsigned code = properties[0];
  if (code >= 9 * 5 * 5) return false;
  lzma_options_lzma options;
  std::memset(&options, 0, sizeof(options));
  options.lc = code % 9;
  code /= 9;
  options.lp = code % 5;
  options.pb = code / 5;
  if (options.lc + options.lp > LZMA_LCLP_MAX) return false;
  uint32_t dictionary = static_cast<uint32_t>(properties[1]) |
                        (static_cast<uint32_t>(properties[2]) << 8) |
                        (static_cast<uint32_t>(properties[3]) << 16) |
                        (static_cast<uint32_t>(properties[4]) << 24);
  // No match can reach further back than the expected output, so a larger window
  // than that would only cost memory.
  dictionary = static_cast<uint32_t>(
      std::min<uint64_t>(dictionary, std::max<uint64_t>(expected, LZMA_DICT_SIZE_MIN)));
  options.dict_size = std::max<uint32_t>(dictionary, LZMA_DICT_SIZE_MIN);
  options.ext_flags = LZMA_LZMA1EXT_ALLOW_EOPM;
  options.ext_size_low = static_cast<uint32_t>(expected);
  options.ext_size_high = static_cast<uint32_t>(static_cast<uint64_t>(expected) >> 32);
  lzma_filter filters[2];
  filters[0].id = LZMA_FILTER_LZMA1EXT;
  filters[0].options = &options;
  filters[1].id = LZMA_VLI_UNKNOWN;
  filters[1].options = nullptr;
  lzma_stream stream = LZMA_STREAM_INIT;
  if (lzma_raw_decoder(&stream, filters) != LZMA_OK) return false;
  stream.next_in = payload;
  stream.avail_in = size;
  const bool ok = DecodeLoop(expected, output, [&](uint8_t* out, size_t avail,
                                                   size_t* produced) {
    stream.next_out = out;
    stream.avail_out = avail;
    const lzma_ret result = lzma_code(&stream, LZMA_FINISH);
    *produced = avail - stream.avail_out;
    if (result == LZMA_STREAM_END) return kStepEnd;
    if (result == LZMA_OK) return kStepProgress;
    if (result == LZMA_BUF_ERROR) return kStepStuck;
    return kStepError;
  });
  lzma_end(&stream);
  return ok;
}

}  // namespace

// ---- Checked allocation ----------------------------------------------------------

bool CtmAllowAllocation(const CTMcontext& context, uint64_t size) {
  return context.limits.maxBytes == 0 || size <= context.limits.maxBytes;
}

bool CtmAllowArray(CTMcontext* context, uint64_t count, uint64_t elementSize) {
  const uint64_t cap = context->limits.maxBytes != 0 ? context->limits.maxBytes : kMaxUint32;
  if (elementSize == 0 || count > cap / elementSize) {
    context->error = CTM_LIMIT_VIOLATION;
    return false;
  }
  return CtmAllowAllocation(*context, count * elementSize);
}

bool CtmAllocateBytes(CTMcontext* context, uint64_t count, uint64_t elementSize,
                      std::vector<uint8_t>* bytes) {
  if (!CtmAllowArray(context, count, elementSize)) {
    context->error = CTM_OUT_OF_MEMORY;
    return false;
  }
  try {
    bytes->assign(static_cast<size_t>(count * elementSize), 0);
  } catch (const std::bad_alloc&) {
    context->error = CTM_OUT_OF_MEMORY;
    return false;
  }
  return true;
}

// ---- Stream primitives -------------------------------------------------------------

bool CtmReadBytes(CTMcontext* context, void* buffer, size_t size) {
  uint8_t* out = static_cast<uint8_t*>(buffer);
  while (size > 0) {
    const CTMuint piece = static_cast<CTMuint>(std::min<size_t>(size, kReadPiece));
    CTMuint got = 0;
    if (context->readFn != nullptr && context->userData != nullptr) {
      got = context->readFn(out, piece, context->userData);
    }
    if (got != piece) {
      context->error = CTM_BAD_FORMAT;
      return false;
    }
    out += piece;
    size -= piece;
  }
  return true;
}

bool CtmReadBlock(CTMcontext* context, uint64_t size, std::vector<uint8_t>* out) {
  out->clear();
  if (!CtmAllowAllocation(*context, size) || size > SIZE_MAX) {
    context->error = CTM_OUT_OF_MEMORY;
    return false;
  }
  size_t done = 0;
  while (done < size) {
    const size_t piece = std::min<size_t>(static_cast<size_t>(size) - done, kReadPiece);
    try {
      out->resize(done + piece);
    } catch (const std::bad_alloc&) {
      context->error = CTM_OUT_OF_MEMORY;
      return false;
    }
    if (!CtmReadBytes(context, out->data() + done, piece)) return false;
    done += piece;
  }
  return true;
}

bool CtmReadUint(CTMcontext* context, CTMuint* value) {
  uint8_t bytes[4] = {0, 0, 0, 0};
  if (!CtmReadBytes(context, bytes, 4)) return false;
  *value = static_cast<CTMuint>(bytes[0]) | (static_cast<CTMuint>(bytes[1]) << 8) |
           (static_cast<CTMuint>(bytes[2]) << 16) | (static_cast<CTMuint>(bytes[3]) << 24);
  return true;
}

bool CtmReadFloat(CTMcontext* context, CTMfloat* value) {
  CTMuint bits = 0;
  if (!CtmReadUint(context, &bits)) return false;
  std::memcpy(value, &bits, sizeof(bits));
  return true;
}

bool CtmReadString(CTMcontext* context, std::string* text, CTMuint maxLength) {
  text->clear();
  CTMuint length = 0;
  if (!CtmReadUint(context, &length)) return false;
  if (length > maxLength) {
    context->error = CTM_LIMIT_VIOLATION;
    return false;
  }
  if (length == 0) return true;
  if (length == kMaxUint32 || !CtmAllowAllocation(*context, uint64_t{length} + 1)) {
    context->error = CTM_OUT_OF_MEMORY;
    return false;
  }
  std::vector<uint8_t> bytes;
  if (!CtmReadBlock(context, length, &bytes)) return false;
  try {
    text->assign(bytes.begin(), bytes.end());
  } catch (const std::bad_alloc&) {
    context->error = CTM_OUT_OF_MEMORY;
    return false;
  }
  return true;
}

void CtmWriteBytes(CTMcontext* context, const void* buffer, size_t size) {
  if (context->writeFn == nullptr || context->userData == nullptr) return;
  const uint8_t* in = static_cast<const uint8_t*>(buffer);
  while (size > 0) {
    const CTMuint piece = static_cast<CTMuint>(std::min<size_t>(size, 0x40000000));
    context->writeFn(in, piece, context->userData);
    in += piece;
    size -= piece;
  }
}

void CtmWriteUint(CTMcontext* context, CTMuint value) {
  const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                            static_cast<uint8_t>(value >> 16),
                            static_cast<uint8_t>(value >> 24)};
  CtmWriteBytes(context, bytes, 4);
}

void CtmWriteFloat(CTMcontext* context, CTMfloat value) {
  CTMuint bits = 0;
  std::memcpy(&bits, &value, sizeof(bits));
  CtmWriteUint(context, bits);
}

void CtmWriteString(CTMcontext* context, const std::string& text) {
  CtmWriteUint(context, static_cast<CTMuint>(text.size()));
  CtmWriteBytes(context, text.data(), text.size());
}

// ---- Packed records ------------------------------------------------------------------

void CtmToBytePlanes(const CTMuint* words, size_t count, size_t size, uint8_t* planes) {
  const size_t n = count * size;
  for (size_t i = 0; i < count; ++i) {
    for (size_t k = 0; k < size; ++k) {
      const CTMuint value = words[i * size + k];
      const size_t at = k * count + i;
      planes[at] = static_cast<uint8_t>(value >> 24);
      planes[n + at] = static_cast<uint8_t>(value >> 16);
      planes[2 * n + at] = static_cast<uint8_t>(value >> 8);
      planes[3 * n + at] = static_cast<uint8_t>(value);
    }
  }
}

void CtmFromBytePlanes(const uint8_t* planes, size_t count, size_t size, CTMuint* words) {
  const size_t n = count * size;
  for (size_t i = 0; i < count; ++i) {
    for (size_t k = 0; k < size; ++k) {
      const size_t at = k * count + i;
      words[i * size + k] = (static_cast<CTMuint>(planes[at]) << 24) |
                            (static_cast<CTMuint>(planes[n + at]) << 16) |
                            (static_cast<CTMuint>(planes[2 * n + at]) << 8) |
                            static_cast<CTMuint>(planes[3 * n + at]);
    }
  }
}

bool CtmZlibCompress(const uint8_t* input, size_t size, CTMuint level, size_t capacity,
                     std::vector<uint8_t>* output) {
  try {
    output->resize(capacity);
  } catch (const std::bad_alloc&) {
    return false;
  }
  uLongf length = static_cast<uLongf>(capacity);
  if (compress2(output->data(), &length, input, static_cast<uLong>(size),
                static_cast<int>(level)) != Z_OK) {
    return false;
  }
  output->resize(length);
  return true;
}

bool CtmLzmaCompress(const uint8_t* input, size_t size, CTMuint level, size_t capacity,
                     std::vector<uint8_t>* output, uint8_t properties[5]) {
  lzma_options_lzma options;
  if (level > 9 || lzma_lzma_preset(&options, level)) return false;
  // The level's window, shrunk to the smallest 2^n or 3 × 2^n (at least 4 KiB) that
  // holds the whole input.
  uint32_t dictionary = level <= 5 ? (1u << (level * 2 + 14)) : level == 6 ? (1u << 25)
                                                                          : (1u << 26);
  for (int i = 11; i <= 30; ++i) {
    if (size <= (size_t{2} << i)) {
      dictionary = std::min(dictionary, 2u << i);
      break;
    }
    if (size <= (size_t{3} << i)) {
      dictionary = std::min(dictionary, 3u << i);
      break;
    }
  }
  options.dict_size = std::max<uint32_t>(dictionary, LZMA_DICT_SIZE_MIN);
  options.lc = 3;
  options.lp = 0;
  options.pb = 2;
  options.nice_len = level < 7 ? 32 : 64;
  options.mode = level != 0 ? LZMA_MODE_NORMAL : LZMA_MODE_FAST;
  options.mf = level != 0 ? LZMA_MF_BT4 : LZMA_MF_HC4;
  options.depth = 0;
  options.ext_flags = 0;  // no end marker
  options.ext_size_low = UINT32_MAX;
  options.ext_size_high = UINT32_MAX;
  lzma_filter filters[2];
  filters[0].id = LZMA_FILTER_LZMA1EXT;
  filters[0].options = &options;
  filters[1].id = LZMA_VLI_UNKNOWN;
  filters[1].options = nullptr;
  try {
    output->resize(capacity);
  } catch (const std::bad_alloc&) {
    return false;
  }
  size_t written = 0;
  if (lzma_raw_buffer_encode(filters, nullptr, input, size, output->data(), &written,
                             capacity) != LZMA_OK) {
    return false;
  }
  output->resize(written);
  properties[0] = static_cast<uint8_t>((options.pb * 5 + options.lp) * 9 + options.lc);
  for (int i = 0; i < 4; ++i) properties[1 + i] = static_cast<uint8_t>(options.dict_size >> (8 * i));
  return true;
}

bool CtmDecodePayload(const uint8_t* payload, size_t size, const uint8_t properties[5],
                      size_t expected, std::vector<uint8_t>* output) {
  if (ZlibDecode(payload, size, expected, output)) return true;
  return LzmaDecode(payload, size, properties, expected, output);
}

bool CtmWritePacked(CTMcontext* context, const CTMuint* words, CTMuint count, CTMuint size,
                    bool zigzag) {
  std::vector<uint8_t> planes;
  if (!CtmAllocateBytes(context, count, uint64_t{4} * size, &planes)) return false;
  const size_t n = size_t{count} * size;
  if (zigzag) {
    std::vector<CTMuint> coded;
    if (!CtmAllocateArray(context, n, &coded)) return false;
    for (size_t i = 0; i < n; ++i) coded[i] = CtmZigZag(static_cast<int32_t>(words[i]));
    CtmToBytePlanes(coded.data(), count, size, planes.data());
  } else {
    CtmToBytePlanes(words, count, size, planes.data());
  }
  if (uint64_t{4294966295u} / (uint64_t{4} * size) < count) {
    context->error = CTM_OUT_OF_MEMORY;
    return false;
  }
  const uint64_t capacity = uint64_t{count} * size * 4 + 1000;
  if (!CtmAllowAllocation(*context, capacity)) {
    context->error = CTM_OUT_OF_MEMORY;
    return false;
  }
  std::vector<uint8_t> payload;
  uint8_t properties[5] = {0, 0, 0, 0, 0};
  bool packed;
  if (context->codec == CTM_CODEC_ZLIB) {
    packed = CtmZlibCompress(planes.data(), planes.size(), context->compressionLevel,
                             static_cast<size_t>(capacity), &payload);
  } else {
    packed = CtmLzmaCompress(planes.data(), planes.size(), context->compressionLevel,
                             static_cast<size_t>(capacity), &payload, properties);
  }
  if (!packed) {
    context->error = CTM_LZMA_ERROR;
    return false;
  }
  CtmWriteUint(context, static_cast<CTMuint>(payload.size()));
  CtmWriteBytes(context, properties, 5);
  CtmWriteBytes(context, payload.data(), payload.size());
  return true;
}

bool CtmReadPacked(CTMcontext* context, CTMuint count, CTMuint size, bool zigzag,
                   std::vector<CTMuint>* words) {
  CTMuint packedSize = 0;
  uint8_t properties[5];
  if (!CtmReadUint(context, &packedSize) || !CtmReadBytes(context, properties, 5)) {
    return false;
  }
  std::vector<uint8_t> payload;
  if (!CtmReadBlock(context, packedSize, &payload)) return false;
  // The unpacked array must fit the limits before any of it is made.
  if (!CtmAllowArray(context, count, uint64_t{4} * size)) {
    context->error = CTM_OUT_OF_MEMORY;
    return false;
  }
  const size_t n = size_t{count} * size;
  std::vector<uint8_t> planes;
  if (!CtmDecodePayload(payload.data(), payload.size(), properties, n * 4, &planes)) {
    context->error = CTM_LZMA_ERROR;
    return false;
  }
  payload = std::vector<uint8_t>();
  if (!CtmAllocateArray(context, n, words)) return false;
  CtmFromBytePlanes(planes.data(), count, size, words->data());
  if (zigzag) {
    for (CTMuint& w : *words) w = static_cast<CTMuint>(CtmUnZigZag(w));
  }
  return true;
}

}  // namespace corvane
