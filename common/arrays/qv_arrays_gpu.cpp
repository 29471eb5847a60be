/*
 * Gives the qv_arrays templates plain, typed function names, so that callers pick an element type
 * by name. Creation, release, clearing and same-shape copies forward straight to those templates.
 * Copies between row-pointer arrays and flat buffers go through two local helpers instead, which
 * pack rows without padding, so element (r, c) sits at index r * cols + c.
 */
#include "qv_arrays_gpu.h"

#include <cstring>

using namespace qv_arrays;

namespace {
// Copies row by row because the source rows need not be adjacent in memory. With cols = 4, row 2
// lands at dst[8]; dst must hold cols * rows elements and must not overlap the source.
template <typename T>
void RowsToFlat(T** src, T* dst, int32_t cols, int32_t rows) {
  // A negative count would become a huge size once cast to size_t, so such calls return before
  // touching either pointer.
  if (cols < 1 || rows < 1) return;
  // The casts widen before multiplying, so a large r * cols does not overflow 32 bits.
  for (int32_t r = 0; r < rows; ++r) std::memcpy(dst + size_t(r) * cols, src[r], size_t(cols) * sizeof(T));
}
// Inverse of RowsToFlat. It allocates nothing: dst must already hold rows pointers, each to at
// least cols writable elements.
template <typename T>
void FlatToRows(const T* src, T** dst, int32_t cols, int32_t rows) {
  if (cols < 1 || rows < 1) return;
  for (int32_t r = 0; r < rows; ++r) std::memcpy(dst[r], src + size_t(r) * cols, size_t(cols) * sizeof(T));
}
}  // namespace

uint16_t* create_1d_unsigned_short_array(int32_t a, int32_t b) {
  return CreateFlat<uint16_t>(FlatCount(a, b), true);
}
void delete_1d_unsigned_short_array(uint16_t* array) { Release(array); }
int16_t* create_1d_signed_short_array(int32_t a, int32_t b) { return CreateFlat<int16_t>(FlatCount(a, b), true); }
void delete_1d_signed_short_array(int16_t* array) { Release(array); }

uint8_t** create_2d_unsigned_char_array(int32_t cols, int32_t rows) { return Create2d<uint8_t>(cols, rows); }
uint16_t** create_2d_unsigned_short_array(int32_t cols, int32_t rows) { return Create2d<uint16_t>(cols, rows); }
int16_t** create_2d_short_array(int32_t cols, int32_t rows) { return Create2d<int16_t>(cols, rows); }
uint32_t** create_2d_unsigned_int_array(int32_t cols, int32_t rows) { return Create2d<uint32_t>(cols, rows); }
int32_t** create_2d_int_array(int32_t cols, int32_t rows) { return Create2d<int32_t>(cols, rows); }
double** create_2d_double_array(int32_t cols, int32_t rows) { return Create2d<double>(cols, rows); }
// Takes the row count, whereas creation takes cols first; swapping the two compiles without
// complaint.
void delete_2d_unsigned_char_array(uint8_t** array, int32_t rows) { Delete2d(array, rows); }
void delete_2d_unsigned_short_array(uint16_t** array, int32_t rows) { Delete2d(array, rows); }
void delete_2d_short_array(int16_t** array, int32_t rows) { Delete2d(array, rows); }
void delete_2d_unsigned_int_array(uint32_t** array, int32_t rows) { Delete2d(array, rows); }
void delete_2d_int_array(int32_t** array, int32_t rows) { Delete2d(array, rows); }
void delete_2d_double_array(double** array, int32_t rows) { Delete2d(array, rows); }

uint8_t*** create_3d_unsigned_char_array(int32_t planes, int32_t cols, int32_t rows) {
  return Create3d<uint8_t>(planes, cols, rows);
}
uint16_t*** create_3d_unsigned_short_array(int32_t planes, int32_t cols, int32_t rows) {
  return Create3d<uint16_t>(planes, cols, rows);
}
uint32_t*** create_3d_unsigned_int_array(int32_t planes, int32_t cols, int32_t rows) {
  return Create3d<uint32_t>(planes, cols, rows);
}
void delete_3d_unsigned_char_array(uint8_t*** array, int32_t planes, int32_t rows) { Delete3d(array, planes, rows); }
void delete_3d_unsigned_short_array(uint16_t*** array, int32_t planes, int32_t rows) {
  Delete3d(array, planes, rows);
}
void delete_3d_unsigned_int_array(uint32_t*** array, int32_t planes, int32_t rows) { Delete3d(array, planes, rows); }
// Hands back the result of Clear3d; the counts come in creation order: planes, cols, rows.
uint32_t*** clear_3d_unsigned_int_array(uint32_t*** array, int32_t planes, int32_t cols, int32_t rows) {
  return Clear3d(array, planes, cols, rows);
}

uint8_t** copy_2d_unsigned_char(uint8_t** src, uint8_t** dst, int32_t cols, int32_t rows) {
  return Copy2d(src, dst, cols, rows);
}
uint16_t** copy_2d_unsigned_short(uint16_t** src, uint16_t** dst, int32_t cols, int32_t rows) {
  return Copy2d(src, dst, cols, rows);
}
void copy_2d_to_1d_unsinged_short(uint16_t** src, uint16_t* dst, int32_t cols, int32_t rows) {
  RowsToFlat(src, dst, cols, rows);
}
void copy_2d_to_1d_unsinged_char(uint8_t** src, uint8_t* dst, int32_t cols, int32_t rows) {
  RowsToFlat(src, dst, cols, rows);
}
void copy_1d_to_2d_unsinged_short(const uint16_t* src, uint16_t** dst, int32_t cols, int32_t rows) {
  FlatToRows(src, dst, cols, rows);
}
void copy_1d_to_2d_unsinged_char(const uint8_t* src, uint8_t** dst, int32_t cols, int32_t rows) {
  FlatToRows(src, dst, cols, rows);
}

// The upper bound is applied last, so it wins when maximum is negative: range(-5, 10) is 0,
// range(12, 10) is 10, but range(5, -1) is -1.
int32_t range(int32_t value, int32_t maximum) {
  const int32_t v = value < 0 ? 0 : value;
  return v > maximum ? maximum : v;
}
