// Array utility family of the rear AF library (software correlation engine).
// Row arrays are tables of row pointers, each row its own zero-filled
// allocation; releases take the same counts as the creator and accept null.
#pragma once
#include <cstdint>

#include "array_alloc.h"

// Returns null when the product of the counts is negative or its byte size is too large.
uint16_t* create_1d_unsigned_short_array(int32_t a, int32_t b);  // not zero-filled
void delete_1d_unsigned_short_array(uint16_t* array);
// Unlike the two-count creator, this one zero-fills the block.
uint16_t* create_1d_unsigned_short_array_1(int32_t a, int32_t b, int32_t c);
void delete_1d_unsigned_short_array_1(uint16_t* array);
uint32_t* create_1d_unsigned_int_array(int32_t a, int32_t b, int32_t c);
void delete_1d_unsigned_int_array(uint32_t* array);
int32_t* create_1d_int_array(int32_t a, int32_t b, int32_t c);
void delete_1d_int_array(int32_t* array);

// The row length comes first in the call but last in indexing: create(640, 480) is read as
// array[row][col] with row below 480 and col below 640. Counts below 1 are treated as 0.
uint8_t** create_2d_unsigned_char_array(int32_t cols, int32_t rows);
uint16_t** create_2d_unsigned_short_array(int32_t cols, int32_t rows);
int16_t** create_2d_short_array(int32_t cols, int32_t rows);
uint32_t** create_2d_unsigned_int_array(int32_t cols, int32_t rows);
int32_t** create_2d_int_array(int32_t cols, int32_t rows);
void delete_2d_unsigned_char_array(uint8_t** array, int32_t cols, int32_t rows);
void delete_2d_unsigned_short_array(uint16_t** array, int32_t cols, int32_t rows);
void delete_2d_short_array(int16_t** array, int32_t cols, int32_t rows);
void delete_2d_unsigned_int_array(uint32_t** array, int32_t cols, int32_t rows);
void delete_2d_int_array(int32_t** array, int32_t cols, int32_t rows);

// Indexed as array[plane][row][col], although cols precedes rows in the arguments.
uint8_t*** create_3d_unsigned_char_array(int32_t planes, int32_t cols, int32_t rows);
uint16_t*** create_3d_unsigned_short_array(int32_t planes, int32_t cols, int32_t rows);
uint32_t*** create_3d_unsigned_int_array(int32_t planes, int32_t cols, int32_t rows);
void delete_3d_unsigned_char_array(uint8_t*** array, int32_t planes, int32_t cols, int32_t rows);
void delete_3d_unsigned_short_array(uint16_t*** array, int32_t planes, int32_t cols, int32_t rows);
void delete_3d_unsigned_int_array(uint32_t*** array, int32_t planes, int32_t cols, int32_t rows);
// Returns the same array, untouched if a count is below 1. Otherwise the planes and rows covered
// by the counts must exist, as no pointer is checked.
uint32_t*** clear_3d_unsigned_int_array(uint32_t*** array, int32_t planes, int32_t cols, int32_t rows);

// The source comes first, the reverse of memcpy, and the return value is src, not dst. Both must
// already have the given rows, and the rows must not overlap.
uint8_t** copy_2d_unsigned_char(uint8_t** src, uint8_t** dst, int32_t cols, int32_t rows);
uint16_t** copy_2d_unsigned_short(uint16_t** src, uint16_t** dst, int32_t cols, int32_t rows);

int32_t range(int32_t value, int32_t maximum);
