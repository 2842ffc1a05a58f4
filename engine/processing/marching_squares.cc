#include "engine/processing/marching_squares.h"

#include "engine/util/dbg/errors.h"

namespace corvane {
namespace {

glm::ivec2 Step(glm::ivec2 p, Direction d) {
  switch (d) {
    case Direction::Down:
      return {p.x, p.y + 1};
    case Direction::Right:
      return {p.x + 1, p.y};
    case Direction::Up:
      return {p.x, p.y - 1};
    case Direction::Left:
      return {p.x - 1, p.y};
    case Direction::Unknown:
      break;
  }
  return p;
}

}  // namespace

int CellCode(const PixelMatches& inside, glm::ivec2 p) {
  int code = 0;
  if (inside(p.x - 1, p.y - 1)) code |= 1;
  if (inside(p.x, p.y - 1)) code |= 2;
  if (inside(p.x, p.y)) code |= 4;
  if (inside(p.x - 1, p.y)) code |= 8;
  return code;
}

Direction NextDirection(const PixelMatches& inside, glm::ivec2 p, Direction previous) {
  const int code = CellCode(inside, p);
  // Saddles: stay with the pixel being followed.
  if (code == 5) return previous == Direction::Down ? Direction::Left : Direction::Right;
  if (code == 10) return previous == Direction::Left ? Direction::Up : Direction::Down;
  if ((code & 12) == 8) return Direction::Down;
  if ((code & 6) == 4) return Direction::Right;
  if ((code & 3) == 2) return Direction::Up;
  if ((code & 9) == 1) return Direction::Left;
  return Direction::Unknown;
}

namespace {

// Walks the boundary through `start` into `walked`; false when it is longer than the
// limit (`walked` then holds the points walked so far).
bool Walk(const PixelMatches& inside, glm::ivec2 start, Boundary* walked) {
  const Direction d0 = NextDirection(inside, start, Direction::Unknown);
  if (d0 == Direction::Unknown) return true;
  glm::ivec2 p = start;
  Direction d = d0;
  for (int steps = 0;;) {
    walked->push_back(p);
    p = Step(p, d);
    const Direction next_dir = NextDirection(inside, p, d);
    CV_EXPECT(next_dir != Direction::Unknown);
    d = next_dir;
    if (p == start && d == d0) return true;
    if (++steps > kMaxBoundarySteps) return false;
  }
}

}  // namespace

Boundary TraceBoundary(const PixelMatches& inside, glm::ivec2 start) {
  Boundary boundary;
  if (!Walk(inside, start, &boundary)) return {};
  return boundary;
}

std::vector<Boundary> FindBoundaries(const PixelMatches& inside) {
  std::vector<Boundary> result;
  if (inside.image.width < 0 || inside.image.height < 0) return result;
  const size_t w = static_cast<size_t>(inside.image.width) + 1;
  const size_t h = static_cast<size_t>(inside.image.height) + 1;
  std::vector<bool> visited(w * h, false);  // Packed bits.
  for (size_t y = 0; y < h; ++y) {
    for (size_t x = 0; x < w; ++x) {
      if (visited[y * w + x]) continue;
      visited[y * w + x] = true;
      Boundary b;
      const bool complete =
          Walk(inside, glm::ivec2(static_cast<int>(x), static_cast<int>(y)), &b);
      // The points of a boundary dropped for its length are marked too: started again
      // from each of them it would be walked (and dropped) once per point.
      for (const glm::ivec2& q : b) {
        visited[static_cast<size_t>(q.y) * w + static_cast<size_t>(q.x)] = true;
      }
      if (complete && !b.empty()) result.push_back(std::move(b));
    }
  }
  return result;
}

}  // namespace corvane
