#ifndef CORVANE_ENGINE_GEOMETRY_TESS_GLU_MEMORY_H_
#define CORVANE_ENGINE_GEOMETRY_TESS_GLU_MEMORY_H_

#include <cstddef>

// The GLU archive is linked with its heap calls renamed to these (see
// cmake/dependencies.cmake). Outside a pooled polygon they are the C library's calls.
extern "C" {
void* corvane_glu_malloc(size_t size);
void* corvane_glu_calloc(size_t count, size_t size);
void* corvane_glu_realloc(void* p, size_t size);
void corvane_glu_free(void* p);
}

namespace corvane {

// The GLU sweep allocates every vertex, edge, face, region and dictionary node of a
// polygon on its own and frees them all when the polygon ends. Between `Begin` and `End`
// on a thread, its allocations on that thread come from the thread's pool instead: a
// few blocks of memory handed out in order, where a free is nothing and `End` takes
// everything back at once. The blocks are kept for the next polygon (up to a bound).
//
// Nothing GLU keeps beyond the polygon (the tessellator object itself) may be made
// inside: `gluNewTess` is called outside. Pooled polygons do not nest.
class GluMemory {
 public:
  static void Begin();
  // True when an allocation inside failed (GLU then reports running out of memory and
  // may still hold pool memory: the caller drops its GLU tessellator before `End`).
  static bool Failed();
  static void End();
  // Whether p lies in this thread's pool.
  static bool Owns(const void* p);
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_GEOMETRY_TESS_GLU_MEMORY_H_
