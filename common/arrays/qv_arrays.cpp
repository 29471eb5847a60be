/*
 * Instantiates the array templates for fixed element types and exposes them as plain functions.
 * Flat creators first reduce their counts to one checked product, while the row and plane creators
 * build pointer tables over separately allocated rows. Release, clear and copy calls walk those
 * tables using the counts passed in, because no array stores its own size.
 */
#include "qv_arrays.h"

using namespace qv_arrays;


// Contents are indeterminate, so write each element before reading it. A zero count still gives a
// non-null pointer.
uint16_t* create_1d_unsigned_short_array(int32_t a, int32_t b) { return CreateFlat<uint16_t>(FlatCount(a, b), false); }
void delete_1d_unsigned_short_array(uint16_t* array) { Release(array); }
uint16_t* create_1d_unsigned_short_array_1(int32_t a, int32_t b, int32_t c) {
  return CreateFlat<uint16_t>(FlatCount(a, b, c), true);
}
void delete_1d_unsigned_short_array_1(uint16_t* array) { Release(array); }
uint32_t* create_1d_unsigned_int_array(int32_t a, int32_t b, int32_t c) {
  return CreateFlat<uint32_t>(FlatCount(a, b, c), true);
}
void delete_1d_unsigned_int_array(uint32_t* array) { Release(array); }
int32_t* create_1d_int_array(int32_t a, int32_t b, int32_t c) { return CreateFlat<int32_t>(FlatCount(a, b, c), true); }
void delete_1d_int_array(int32_t* array) { Release(array); }

uint8_t** create_2d_unsigned_char_array(int32_t cols, int32_t rows) { return Create2d<uint8_t>(cols, rows); }
uint16_t** create_2d_unsigned_short_array(int32_t cols, int32_t rows) { return Create2d<uint16_t>(cols, rows); }
int16_t** create_2d_short_array(int32_t cols, int32_t rows) { return Create2d<int16_t>(cols, rows); }
uint32_t** create_2d_unsigned_int_array(int32_t cols, int32_t rows) { return Create2d<uint32_t>(cols, rows); }
int32_t** create_2d_int_array(int32_t cols, int32_t rows) { return Create2d<int32_t>(cols, rows); }
// The column count is unused, since freeing a row needs only its pointer. Too small a row count
// leaks the remaining rows; too large a one reads past the table.
void delete_2d_unsigned_char_array(uint8_t** array, int32_t, int32_t rows) { Delete2d(array, rows); }
void delete_2d_unsigned_short_array(uint16_t** array, int32_t, int32_t rows) { Delete2d(array, rows); }
void delete_2d_short_array(int16_t** array, int32_t, int32_t rows) { Delete2d(array, rows); }
void delete_2d_unsigned_int_array(uint32_t** array, int32_t, int32_t rows) { Delete2d(array, rows); }
void delete_2d_int_array(int32_t** array, int32_t, int32_t rows) { Delete2d(array, rows); }

// With planes 2, cols 4, rows 3 this makes nine allocations: one top table, two row tables and six
// rows. If one fails, the earlier ones are released and null is returned.
uint8_t*** create_3d_unsigned_char_array(int32_t planes, int32_t cols, int32_t rows) {
  return Create3d<uint8_t>(planes, cols, rows);
}
uint16_t*** create_3d_unsigned_short_array(int32_t planes, int32_t cols, int32_t rows) {
  return Create3d<uint16_t>(planes, cols, rows);
}
uint32_t*** create_3d_unsigned_int_array(int32_t planes, int32_t cols, int32_t rows) {
  return Create3d<uint32_t>(planes, cols, rows);
}
void delete_3d_unsigned_char_array(uint8_t*** array, int32_t planes, int32_t, int32_t rows) {
  Delete3d(array, planes, rows);
}
void delete_3d_unsigned_short_array(uint16_t*** array, int32_t planes, int32_t, int32_t rows) {
  Delete3d(array, planes, rows);
}
void delete_3d_unsigned_int_array(uint32_t*** array, int32_t planes, int32_t, int32_t rows) {
  Delete3d(array, planes, rows);
}
// Clears row by row because rows are not contiguous; one memset over the top table would erase the
// pointers instead.
uint32_t*** clear_3d_unsigned_int_array(uint32_t*** array, int32_t planes, int32_t cols, int32_t rows) {
  return Clear3d(array, planes, cols, rows);
}

uint8_t** copy_2d_unsigned_char(uint8_t** src, uint8_t** dst, int32_t cols, int32_t rows) {
  return Copy2d(src, dst, cols, rows);
}
uint16_t** copy_2d_unsigned_short(uint16_t** src, uint16_t** dst, int32_t cols, int32_t rows) {
  return Copy2d(src, dst, cols, rows);
}

// The lower bound is applied first, so a negative maximum wins: range(5, -1) is -1. With maximum
// 10, -3 becomes 0 and 12 becomes 10.
int32_t range(int32_t value, int32_t maximum) {
  const int32_t v = value < 0 ? 0 : value;
  return v > maximum ? maximum : v;
}
