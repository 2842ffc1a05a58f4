#include "engine/geometry/tess/glu_memory.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/util/dbg/errors.h"

namespace corvane {
namespace {

// Every allocation starts with a header that holds its size (for realloc), and both
// are aligned as the C library aligns.
constexpr size_t kAlign = 16;
constexpr size_t kHeader = 16;
constexpr size_t kFirstBlock = size_t{64} << 10;
// Blocks beyond this much memory are given back at the end of a polygon.
constexpr size_t kKeptBytes = size_t{1} << 20;

struct Block {
  char* begin;
  char* end;
};

struct Pool {
  bool active = false;
  bool failed = false;
  std::vector<Block> blocks;
  size_t current = 0;  // the block `next` points into
  char* next = nullptr;
  char* limit = nullptr;

  ~Pool() {
    for (const Block& b : blocks) std::free(b.begin);
  }

  bool Owns(const void* p) const {
    const uintptr_t a = reinterpret_cast<uintptr_t>(p);
    for (const Block& b : blocks) {
      if (a - reinterpret_cast<uintptr_t>(b.begin) <
          static_cast<uintptr_t>(b.end - b.begin)) {
        return true;
      }
    }
    return false;
  }

  // Moves on to a block with room for `need` bytes: the next kept one when it is large
  // enough, otherwise a new one.
  bool NextBlock(size_t need) {
    while (current + 1 < blocks.size()) {
      ++current;
      const Block& b = blocks[current];
      if (static_cast<size_t>(b.end - b.begin) >= need) {
        next = b.begin;
        limit = b.end;
        return true;
      }
    }
    size_t size = blocks.empty() ? kFirstBlock
                                 : 2 * static_cast<size_t>(blocks.back().end - blocks.back().begin);
    if (size < need) size = need;
    char* memory = static_cast<char*>(std::malloc(size));
    if (memory == nullptr) return false;
    blocks.push_back(Block{memory, memory + size});
    current = blocks.size() - 1;
    next = memory;
    limit = memory + size;
    return true;
  }

  void* Allocate(size_t size) {
    if (size > SIZE_MAX / 2) {
      failed = true;
      return nullptr;
    }
    const size_t need = kHeader + ((size + kAlign - 1) & ~(kAlign - 1));
    if (static_cast<size_t>(limit - next) < need && !NextBlock(need)) {
      failed = true;
      return nullptr;
    }
    char* header = next;
    next += need;
    std::memcpy(header, &size, sizeof(size));
    return header + kHeader;
  }

  static size_t SizeOf(const void* p) {
    size_t size;
    std::memcpy(&size, static_cast<const char*>(p) - kHeader, sizeof(size));
    return size;
  }

  void Reset() {
    size_t kept = 0;
    size_t keep = 0;
    while (keep < blocks.size()) {
      const size_t size = static_cast<size_t>(blocks[keep].end - blocks[keep].begin);
      if (kept + size > kKeptBytes) break;
      kept += size;
      ++keep;
    }
    for (size_t i = keep; i < blocks.size(); ++i) std::free(blocks[i].begin);
    blocks.resize(keep);
    current = 0;
    next = blocks.empty() ? nullptr : blocks[0].begin;
    limit = blocks.empty() ? nullptr : blocks[0].end;
  }
};

thread_local Pool pool;

}  // namespace

void GluMemory::Begin() {
  CV_EXPECT(!pool.active);
  pool.active = true;
  pool.failed = false;
}

bool GluMemory::Failed() { return pool.failed; }

void GluMemory::End() {
  CV_EXPECT(pool.active);
  pool.active = false;
  pool.Reset();
}

bool GluMemory::Owns(const void* p) { return p != nullptr && pool.Owns(p); }

}  // namespace corvane

using corvane::pool;

extern "C" void* corvane_glu_malloc(size_t size) {
  return pool.active ? pool.Allocate(size) : std::malloc(size);
}

extern "C" void* corvane_glu_calloc(size_t count, size_t size) {
  if (!pool.active) return std::calloc(count, size);
  if (size != 0 && count > SIZE_MAX / size) {
    pool.failed = true;
    return nullptr;
  }
  void* p = pool.Allocate(count * size);
  if (p != nullptr) std::memset(p, 0, count * size);
  return p;
}

extern "C" void* corvane_glu_realloc(void* p, size_t size) {
  if (p == nullptr) return corvane_glu_malloc(size);
  if (!pool.Owns(p)) return std::realloc(p, size);
  const size_t old = corvane::Pool::SizeOf(p);
  void* q = pool.active ? pool.Allocate(size) : std::malloc(size);
  if (q != nullptr) std::memcpy(q, p, old < size ? old : size);
  return q;
}

extern "C" void corvane_glu_free(void* p) {
  if (p == nullptr || pool.Owns(p)) return;
  std::free(p);
}
