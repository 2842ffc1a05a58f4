// Checked allocation, stream primitives and packed data records of the mesh codec.

#include <libdeflate.h>
#include <lzma.h>
#include <zlib.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "engine/scene/data/common/openctm/openctm_internal.h"

namespace corvane {

namespace {

constexpr uint64_t kMaxUint32 = 0xFFFFFFFFu;
// Streams are read in pieces of this size, so a buffer grows with what arrived.
constexpr size_t kReadPiece = 64 * 1024;
// Decoded payloads start with a buffer of at most this size and grow by doubling.
constexpr size_t kFirstDecodeBuffer = 64 * 1024;
// Room a zlib payload may decode into past the expected size: with it the decoder keeps
// to its fast loop up to the last symbol. A stream that writes there has the wrong size.
constexpr size_t kZlibSlack = 320;
// Zero bytes after a zlib payload, handed to the decoder with it: with them the decoder
// keeps to its fast loop up to the payload's last bytes instead of reading them one
// symbol at a time. A stream that reads into them ends past the payload and is refused.
constexpr size_t kZlibInputPad = 64;
// A thread's scratch buffer that a large record grew past this size is released after
// the record.
constexpr size_t kKeptScratch = 256 * 1024;

// Bytes a thread keeps between records, so that reading one allocates and clears
// nothing. Never larger than the largest record a load allowed.
class ScratchBytes {
 public:
  uint8_t* data() { return data_.get(); }
  size_t capacity() const { return capacity_; }

  // At least `capacity` bytes, keeping the first `keep`; false when memory runs out.
  bool Reserve(size_t capacity, size_t keep) {
    if (capacity <= capacity_) return true;
    std::unique_ptr<uint8_t[], Free> next(static_cast<uint8_t*>(
        ::operator new[](capacity, std::align_val_t{kAlignment}, std::nothrow)));
    if (next == nullptr) return false;
    if (keep > 0) std::memcpy(next.get(), data_.get(), keep);
    data_ = std::move(next);
    capacity_ = capacity;
    return true;
  }

  // Gives a buffer that a large record made back to the system.
  void Trim() {
    if (capacity_ > kKeptScratch) {
      data_.reset();
      capacity_ = 0;
    }
  }

 private:
  // Cache-line aligned, so that the checksum and copies over decoded bytes start on
  // whole vectors whatever the allocator gives.
  static constexpr size_t kAlignment = 64;
  struct Free {
    void operator()(uint8_t* p) const { ::operator delete[](p, std::align_val_t{kAlignment}); }
  };
  std::unique_ptr<uint8_t[], Free> data_;
  size_t capacity_ = 0;
};

ScratchBytes& PayloadScratch() {
  thread_local ScratchBytes scratch;
  return scratch;
}

ScratchBytes& PlaneScratch() {
  thread_local ScratchBytes scratch;
  return scratch;
}

// How decoding a payload ended: with exactly the expected bytes, refused as a stream that
// does not decode to them, or stopped because memory ran out (which says nothing about
// the stream).
enum class Decoded { kBytes, kBadStream, kOutOfMemory };

// Runs `step` (one call of a streaming decoder over [out, out + avail)) until the stream
// ends, growing the buffer as it fills: doubling (from kFirstDecodeBuffer), never past
// `expected`. kBytes only when the stream ended with exactly `expected` bytes out.
//   step(out, avail, &produced) -> kStepEnd, kStepProgress, kStepStuck, kStepError or
//   kStepOutOfMemory.
enum StepResult { kStepEnd, kStepProgress, kStepStuck, kStepError, kStepOutOfMemory };

template <typename Step>
Decoded DecodeLoop(size_t expected, ScratchBytes* output, Step step) {
  size_t done = 0;
  // What the buffer may hold now: what the thread already has, within the expected size.
  size_t size = std::min(std::max(output->capacity(), kFirstDecodeBuffer), expected);
  if (!output->Reserve(size, 0)) return Decoded::kOutOfMemory;
  for (;;) {
    if (done == size && size < expected) {
      const size_t next = std::min(std::max(size * 2, kFirstDecodeBuffer), expected);
      if (!output->Reserve(next, done)) return Decoded::kOutOfMemory;
      size = next;
    }
    size_t produced = 0;
    const StepResult result = step(output->data() + done, size - done, &produced);
    done += produced;
    if (result == kStepEnd) return done == expected ? Decoded::kBytes : Decoded::kBadStream;
    if (result == kStepError) return Decoded::kBadStream;
    if (result == kStepOutOfMemory) return Decoded::kOutOfMemory;
    if (result == kStepStuck) {
      // Only a full buffer below the expected size may continue.
      if (done != size || size >= expected) return Decoded::kBadStream;
    }
  }
}

// One libdeflate decompressor per thread (a decompressor serves one call at a time),
// made on the thread's first zlib payload and freed when the thread ends.
class ThreadDecompressor {
 public:
  ThreadDecompressor() = default;
  ThreadDecompressor(const ThreadDecompressor&) = delete;
  ThreadDecompressor& operator=(const ThreadDecompressor&) = delete;
  ~ThreadDecompressor() {
    if (decompressor_ != nullptr) libdeflate_free_decompressor(decompressor_);
  }

  // Null when memory runs out.
  libdeflate_decompressor* Get() {
    if (decompressor_ == nullptr) decompressor_ = libdeflate_alloc_decompressor();
    return decompressor_;
  }

 private:
  libdeflate_decompressor* decompressor_ = nullptr;
};

// Deflate data gives at most 258 bytes for every 2 bits (a length code and a distance
// code of one bit each), so a zlib stream of n bytes decodes to less than 1032 × n.
constexpr size_t kMaxDeflateExpansion = 1032;

// A zlib stream (RFC 1950) that must decode to exactly `expected` bytes, decoded whole
// by libdeflate: header check bits right, method 8, a window of at most 32 KiB, no
// preset dictionary, the deflate data, then the Adler-32 of the output. Bytes after the
// checksum are ignored. The output buffer is sized to `expected` only for a payload
// with a zlib header that can decode to that much.
//
// `payload` is followed by kZlibInputPad zero bytes, which the decoder is given too; it
// reports where the stream ended, and only a stream that ends (deflate data and
// checksum) within the `size` real bytes is taken. The decoder decides each symbol from
// the bits that symbol uses, so such a stream was decoded from the same bits, to the
// same bytes, as without the pad; a stream that needs any byte past `size` is refused
// with the pad and without it. The pad changes how far ahead the decoder may read,
// never what it takes.
//
// kOutOfMemory when the thread's decompressor or the output buffer (expected bytes and
// the slack) cannot be made; a payload without a zlib header, or one that cannot decode
// to `expected` bytes, is kBadStream before anything is made.
Decoded ZlibDecode(const uint8_t* payload, size_t size, size_t expected, ScratchBytes* output) {
  if (expected == 0 || size < 2 || expected / kMaxDeflateExpansion > size) {
    return Decoded::kBadStream;
  }
  const unsigned cmf = payload[0];
  const unsigned flg = payload[1];
  if (((cmf << 8) | flg) % 31 != 0 || (cmf & 0x0F) != 8 || (cmf >> 4) > 7 ||
      (flg & 0x20) != 0) {
    return Decoded::kBadStream;
  }
  // A decompressor keeps the tables of the fixed codes while it decodes only blocks of
  // them, and builds them again after a block with codes of its own. Records come in
  // both kinds, so streams that start with a fixed-code block go to a decompressor of
  // their own. (Which one decodes a stream changes nothing in what it gives.)
  thread_local ThreadDecompressor decompressors[2];
  const bool fixedFirst = ((payload[2] >> 1) & 3) == 1;  // within the pad when size is 2
  libdeflate_decompressor* const d = decompressors[fixedFirst ? 1 : 0].Get();
  // (A buffer that leaves no room for the slack in memory cannot be made either.)
  if (d == nullptr || expected > SIZE_MAX - kZlibSlack ||
      !output->Reserve(expected + kZlibSlack, 0)) {
    return Decoded::kOutOfMemory;
  }
  size_t used = 0;
  size_t decoded = 0;
  const bool whole = libdeflate_zlib_decompress_ex(d, payload, size + kZlibInputPad,
                                                   output->data(), expected + kZlibSlack,
                                                   &used, &decoded) == LIBDEFLATE_SUCCESS &&
                     used <= size && decoded == expected;
  return whole ? Decoded::kBytes : Decoded::kBadStream;
}

// Null: liblzma's own allocator. See CtmSetLzmaDecodeAllocatorForTesting.
const lzma_allocator* lzmaDecodeAllocator = nullptr;

// kOutOfMemory when liblzma cannot make its decoder or the output buffer cannot grow.
Decoded LzmaDecode(const uint8_t* payload, size_t size, const uint8_t properties[5],
                   size_t expected, ScratchBytes* output) {
  unsigned code = properties[0];
  if (code >= 9 * 5 * 5) return Decoded::kBadStream;
  lzma_options_lzma options;
  std::memset(&options, 0, sizeof(options));
  options.lc = code % 9;
  code /= 9;
  options.lp = code % 5;
  options.pb = code / 5;
  if (options.lc + options.lp > LZMA_LCLP_MAX) return Decoded::kBadStream;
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
  stream.allocator = lzmaDecodeAllocator;
  const lzma_ret made = lzma_raw_decoder(&stream, filters);
  if (made != LZMA_OK) {
    return made == LZMA_MEM_ERROR ? Decoded::kOutOfMemory : Decoded::kBadStream;
  }
  stream.next_in = payload;
  stream.avail_in = size;
  const Decoded decoded = DecodeLoop(expected, output, [&](uint8_t* out, size_t avail,
                                                          size_t* produced) {
    stream.next_out = out;
    stream.avail_out = avail;
    const lzma_ret result = lzma_code(&stream, LZMA_FINISH);
    *produced = avail - stream.avail_out;
    if (result == LZMA_STREAM_END) return kStepEnd;
    if (result == LZMA_OK) return kStepProgress;
    if (result == LZMA_BUF_ERROR) return kStepStuck;
    if (result == LZMA_MEM_ERROR) return kStepOutOfMemory;
    return kStepError;
  });
  lzma_end(&stream);
  return decoded;
}

// Decodes a payload that must give exactly `expected` bytes into `output`: zlib first,
// then raw LZMA with the property bytes. `payload` is followed by kZlibInputPad zero
// bytes. A payload with a zlib header that memory ran out for is not tried as LZMA: its
// first byte (method 8 in the low bits) is not the zero byte every LZMA stream starts
// with, so LZMA could only refuse it.
Decoded DecodePayload(const uint8_t* payload, size_t size, const uint8_t properties[5],
                      size_t expected, ScratchBytes* output) {
  const Decoded zlib = ZlibDecode(payload, size, expected, output);
  if (zlib != Decoded::kBadStream) return zlib;
  return LzmaDecode(payload, size, properties, expected, output);
}

// `size` bytes of the stream into `out`, then kZlibInputPad zero bytes, read in pieces
// so that the buffer never grows past about twice what the stream delivered; the plain
// allocation form bounds `size`.
bool ReadPaddedBlockInto(CTMcontext* context, uint64_t size, ScratchBytes* out) {
  if (!CtmAllowAllocation(*context, size) || size > SIZE_MAX) {
    context->error = CTM_OUT_OF_MEMORY;
    return false;
  }
  size_t done = 0;
  for (;;) {
    const size_t piece = std::min<size_t>(static_cast<size_t>(size) - done, kReadPiece);
    const bool last = done + piece == size;
    // (A block that leaves no room for the pad in memory cannot be read in the first
    // place.)
    if ((last && size > SIZE_MAX - kZlibInputPad) ||
        !out->Reserve(done + piece + (last ? kZlibInputPad : 0), done)) {
      context->error = CTM_OUT_OF_MEMORY;
      return false;
    }
    if (!CtmReadBytes(context, out->data() + done, piece)) return false;
    done += piece;
    if (last) break;
  }
  std::memset(out->data() + done, 0, kZlibInputPad);
  return true;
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
  if (context->readData != nullptr) {
    // Bytes in memory: as a reader that delivers what is left and then nothing.
    if (size > context->readLeft) {
      context->readData += context->readLeft;
      context->readLeft = 0;
      context->error = CTM_BAD_FORMAT;
      return false;
    }
    if (size > 0) std::memcpy(buffer, context->readData, size);
    context->readData += size;
    context->readLeft -= size;
    return true;
  }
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
  if (context->readData != nullptr && context->readLeft >= 4) {
    std::memcpy(bytes, context->readData, 4);
    context->readData += 4;
    context->readLeft -= 4;
  } else if (!CtmReadBytes(context, bytes, 4)) {
    return false;
  }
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

#if defined(__SSE2__)
namespace {

// Sixteen words of plane group `k` at element i: interleaving the planes' bytes (least
// significant first) gives the little-endian words, four per vector.
inline void WordsFromPlanes(const uint8_t* planes, size_t n, size_t at, __m128i w[4]) {
  const __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(planes + at));
  const __m128i b1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(planes + n + at));
  const __m128i b2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(planes + 2 * n + at));
  const __m128i b3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(planes + 3 * n + at));
  const __m128i highLow = _mm_unpacklo_epi8(b1, b0);
  const __m128i lowLow = _mm_unpacklo_epi8(b3, b2);
  const __m128i highHigh = _mm_unpackhi_epi8(b1, b0);
  const __m128i lowHigh = _mm_unpackhi_epi8(b3, b2);
  w[0] = _mm_unpacklo_epi16(lowLow, highLow);
  w[1] = _mm_unpackhi_epi16(lowLow, highLow);
  w[2] = _mm_unpacklo_epi16(lowHigh, highHigh);
  w[3] = _mm_unpackhi_epi16(lowHigh, highHigh);
}

}  // namespace
#endif

#if defined(__SSE2__)
namespace {

// Sixteen elements of kSize components starting at element `at`, written from `to` on.
// Elements of three components are stored with a fourth word that the next element
// overwrites, so `to` then needs one word of room past the sixteenth element.
template <size_t kSize>
inline void PlaneBlock(const uint8_t* planes, size_t count, size_t at, CTMuint* to) {
  const size_t n = count * kSize;
  if (kSize == 1) {
    __m128i w[4];
    WordsFromPlanes(planes, n, at, w);
    for (int j = 0; j < 4; ++j) _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 4 * j), w[j]);
    return;
  }
  // The component vectors are transposed into elements of four words.
  __m128i c[4][4];
  for (size_t k = 0; k < kSize; ++k) WordsFromPlanes(planes + k * count, n, at, c[k]);
  if (kSize == 3) {
    for (int j = 0; j < 4; ++j) c[3][j] = _mm_setzero_si128();
  }
  for (int j = 0; j < 4; ++j) {
    const __m128i ab0 = _mm_unpacklo_epi32(c[0][j], c[1][j]);
    const __m128i ab1 = _mm_unpackhi_epi32(c[0][j], c[1][j]);
    const __m128i cd0 = _mm_unpacklo_epi32(c[2][j], c[3][j]);
    const __m128i cd1 = _mm_unpackhi_epi32(c[2][j], c[3][j]);
    const __m128i rows[4] = {_mm_unpacklo_epi64(ab0, cd0), _mm_unpackhi_epi64(ab0, cd0),
                             _mm_unpacklo_epi64(ab1, cd1), _mm_unpackhi_epi64(ab1, cd1)};
    CTMuint* row = to + 4 * j * kSize;
    for (int r = 0; r < 4; ++r) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(row + r * kSize), rows[r]);
    }
  }
}

// Every element of at least sixteen, sixteen at a time; the elements past the last
// whole block (and for three components the last element) come from the sixteen that
// end with the last element, made aside and copied.
template <size_t kSize>
void PlaneBlocks(const uint8_t* planes, size_t count, CTMuint* words) {
  const size_t end = kSize == 3 ? count - 1 : count;
  size_t i = 0;
  for (; i + 16 <= end; i += 16) PlaneBlock<kSize>(planes, count, i, words + i * kSize);
  if (i < count) {
    CTMuint tail[16 * kSize + 1];
    const size_t at = count - 16;
    PlaneBlock<kSize>(planes, count, at, tail);
    std::memcpy(words + i * kSize, tail + (i - at) * kSize, (count - i) * kSize * sizeof(CTMuint));
  }
}

}  // namespace
#endif

void CtmFromBytePlanes(const uint8_t* planes, size_t count, size_t size, CTMuint* words) {
  const size_t n = count * size;
  size_t i = 0;
#if defined(__SSE2__)
  if (count >= 16 && (size == 1 || size == 3 || size == 4)) {
    if (size == 1) {
      PlaneBlocks<1>(planes, count, words);
    } else if (size == 3) {
      PlaneBlocks<3>(planes, count, words);
    } else {
      PlaneBlocks<4>(planes, count, words);
    }
    return;
  }
#endif
  for (size_t k = 0; k < size; ++k) {
    const uint8_t* p0 = planes + k * count;
    const uint8_t* p1 = p0 + n;
    const uint8_t* p2 = p1 + n;
    const uint8_t* p3 = p2 + n;
    CTMuint* out = words + k;
    for (size_t e = i; e < count; ++e) {
      out[e * size] = (static_cast<CTMuint>(p0[e]) << 24) | (static_cast<CTMuint>(p1[e]) << 16) |
                      (static_cast<CTMuint>(p2[e]) << 8) | static_cast<CTMuint>(p3[e]);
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

void CtmSetLzmaDecodeAllocatorForTesting(const lzma_allocator* allocator) {
  lzmaDecodeAllocator = allocator;
}

bool CtmDecodePayload(const uint8_t* payload, size_t size, const uint8_t properties[5],
                      size_t expected, std::vector<uint8_t>* output) {
  ScratchBytes& padded = PayloadScratch();
  ScratchBytes& scratch = PlaneScratch();
  output->clear();
  if (size > SIZE_MAX - kZlibInputPad || !padded.Reserve(size + kZlibInputPad, 0)) {
    return false;
  }
  if (size > 0) std::memcpy(padded.data(), payload, size);
  std::memset(padded.data() + size, 0, kZlibInputPad);
  const bool ok =
      DecodePayload(padded.data(), size, properties, expected, &scratch) == Decoded::kBytes;
  padded.Trim();
  if (ok) {
    try {
      output->assign(scratch.data(), scratch.data() + expected);
    } catch (const std::bad_alloc&) {
      output->clear();
      scratch.Trim();
      return false;
    }
  } else {
    output->clear();
  }
  scratch.Trim();
  return ok;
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
  ScratchBytes& payload = PayloadScratch();
  ScratchBytes& planes = PlaneScratch();
  const bool ok = [&] {
    if (!ReadPaddedBlockInto(context, packedSize, &payload)) return false;
    // The unpacked array must fit the limits before any of it is made.
    if (!CtmAllowArray(context, count, uint64_t{4} * size)) {
      context->error = CTM_OUT_OF_MEMORY;
      return false;
    }
    const size_t n = size_t{count} * size;
    const Decoded decoded = DecodePayload(payload.data(), packedSize, properties, n * 4, &planes);
    if (decoded != Decoded::kBytes) {
      context->error = decoded == Decoded::kOutOfMemory ? CTM_OUT_OF_MEMORY : CTM_LZMA_ERROR;
      return false;
    }
    payload.Trim();
    if (!CtmSizeArray(context, n, words)) return false;
    CtmFromBytePlanes(planes.data(), count, size, words->data());
    if (zigzag) {
      CTMuint* w = words->data();
      size_t i = 0;
#if defined(__SSE2__)
      const __m128i one = _mm_set1_epi32(1);
      for (; i + 4 <= n; i += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(w + i));
        const __m128i sign = _mm_sub_epi32(_mm_setzero_si128(), _mm_and_si128(v, one));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(w + i),
                         _mm_xor_si128(_mm_srli_epi32(v, 1), sign));
      }
#endif
      for (; i < n; ++i) w[i] = static_cast<CTMuint>(CtmUnZigZag(w[i]));
    }
    return true;
  }();
  payload.Trim();
  planes.Trim();
  return ok;
}

}  // namespace corvane
