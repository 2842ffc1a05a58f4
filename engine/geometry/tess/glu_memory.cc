#include "engine/geometry/tess/glu_memory.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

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

// Zero-initialized and trivially destructible, so the calls reach it without a
// thread-local initialization check; the blocks are given back at thread exit by
// `PoolBlocks`, set up when the first block is made.
constexpr size_t kMaxBlocks = 48;  // blocks at least double: far beyond any address space

struct Pool {
  bool active;
  bool failed;
  size_t count;    // blocks made and kept
  size_t current;  // the block `next` points into
  char* next;
  char* limit;
  Block blocks[kMaxBlocks];

  bool Owns(const void* p) const {
    const uintptr_t a = reinterpret_cast<uintptr_t>(p);
    for (size_t i = 0; i < count; ++i) {
      if (a - reinterpret_cast<uintptr_t>(blocks[i].begin) <
          static_cast<uintptr_t>(blocks[i].end - blocks[i].begin)) {
        return true;
      }
    }
    return false;
  }

  // Moves on to a block with room for `need` bytes: the next kept one when it is large
  // enough, otherwise a new one.
  __attribute__((noinline)) bool NextBlock(size_t need) {
    while (current + 1 < count) {
      ++current;
      const Block& b = blocks[current];
      if (static_cast<size_t>(b.end - b.begin) >= need) {
        next = b.begin;
        limit = b.end;
        return true;
      }
    }
    if (count == kMaxBlocks) return false;
    size_t size = count == 0 ? kFirstBlock
                             : 2 * static_cast<size_t>(blocks[count - 1].end - blocks[count - 1].begin);
    if (size < need) size = need;
    char* memory = static_cast<char*>(std::malloc(size));
    if (memory == nullptr) return false;
    ReleaseAtThreadExit();
    blocks[count] = Block{memory, memory + size};
    current = count++;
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
    while (keep < count) {
      const size_t size = static_cast<size_t>(blocks[keep].end - blocks[keep].begin);
      if (kept + size > kKeptBytes) break;
      kept += size;
      ++keep;
    }
    for (size_t i = keep; i < count; ++i) std::free(blocks[i].begin);
    count = keep;
    current = 0;
    next = count == 0 ? nullptr : blocks[0].begin;
    limit = count == 0 ? nullptr : blocks[0].end;
  }

  void ReleaseAtThreadExit();
};

thread_local Pool pool;

struct PoolBlocks {
  ~PoolBlocks() {
    for (size_t i = 0; i < pool.count; ++i) std::free(pool.blocks[i].begin);
    pool.count = 0;
    pool.next = pool.limit = nullptr;
  }
};

thread_local PoolBlocks pool_blocks;

void Pool::ReleaseAtThreadExit() {
  // Naming the object makes the thread set it up (once) and destroy it at exit.
  static_cast<void>(&pool_blocks);
}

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
