/*
 * Defines small value types for integer and float coordinates, sizes and rectangles. Default
 * objects are all zero, and after construction the fields change only by assigning a whole new
 * object, because the accessors just read.
 */
#ifndef PLATFORM_KX_GEOMETRY_H_
#define PLATFORM_KX_GEOMETRY_H_

#include <cstdint>

namespace kx {

class Point {
 public:
  Point() = default;
  Point(int32_t x, int32_t y) : x_(x), y_(y) {}
  int32_t x() const { return x_; }
  int32_t y() const { return y_; }

 private:
  int32_t x_ = 0;
  int32_t y_ = 0;
};

class FloatPoint {
 public:
  FloatPoint() = default;
  FloatPoint(float x, float y) : x_(x), y_(y) {}
  float x() const { return x_; }
  float y() const { return y_; }

 private:
  float x_ = 0.0f;
  float y_ = 0.0f;
};

class Size {
 public:
  Size() = default;
  Size(int32_t width, int32_t height) : width_(width), height_(height) {}
  int32_t width() const { return width_; }
  int32_t height() const { return height_; }

 private:
  int32_t width_ = 0;
  int32_t height_ = 0;
};

class Rect {
 public:
  Rect() = default;
  // Stores the four numbers as given: a negative width or height is neither rejected nor
  // normalised.
  Rect(int32_t x, int32_t y, int32_t width, int32_t height)
      : x_(x), y_(y), width_(width), height_(height) {}
  int32_t x() const { return x_; }
  int32_t y() const { return y_; }
  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  // Returns a copy, so Rect(10, 20, 30, 40) yields Point(10, 20) here and Size(30, 40) from
  // size().
  Point point() const { return Point(x_, y_); }
  Size size() const { return Size(width_, height_); }

 private:
  int32_t x_ = 0;
  int32_t y_ = 0;
  int32_t width_ = 0;
  int32_t height_ = 0;
};

}  // namespace kx

#endif  // PLATFORM_KX_GEOMETRY_H_
