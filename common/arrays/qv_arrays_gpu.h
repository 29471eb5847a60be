// Array utility family as the GPU library carries it: releases take no column
// count, the flat 16-bit creator zero-fills, and a few members of its own.
// Built into the GPU library only (never together with qv_arrays.h's set).
#pragma once
#include <cstdint>

#include "array_alloc.h"

uint16_t* create_1d_unsigned_short_array(int32_t a, int32_t b);  // zero-filled here
void delete_1d_unsigned_short_array(uint16_t* array);
// Goes through the same zero-filling creator as the unsigned form.
int16_t* create_1d_signed_short_array(int32_t a, int32_t b);
void delete_1d_signed_short_array(int16_t* array);

// Columns come before rows throughout the family, yet elements are addressed as array[row][col] by
// the flat copies below.
uint8_t** create_2d_unsigned_char_array(int32_t cols, int32_t rows);
uint16_t** create_2d_unsigned_short_array(int32_t cols, int32_t rows);
int16_t** create_2d_short_array(int32_t cols, int32_t rows);
uint32_t** create_2d_unsigned_int_array(int32_t cols, int32_t rows);
int32_t** create_2d_int_array(int32_t cols, int32_t rows);
double** create_2d_double_array(int32_t cols, int32_t rows);
// Takes rows only, so a caller must keep the row count from creation until release.
void delete_2d_unsigned_char_array(uint8_t** array, int32_t rows);
void delete_2d_unsigned_short_array(uint16_t** array, int32_t rows);
void delete_2d_short_array(int16_t** array, int32_t rows);
void delete_2d_unsigned_int_array(uint32_t** array, int32_t rows);
void delete_2d_int_array(int32_t** array, int32_t rows);
void delete_2d_double_array(double** array, int32_t rows);

uint8_t*** create_3d_unsigned_char_array(int32_t planes, int32_t cols, int32_t rows);
uint16_t*** create_3d_unsigned_short_array(int32_t planes, int32_t cols, int32_t rows);
uint32_t*** create_3d_unsigned_int_array(int32_t planes, int32_t cols, int32_t rows);
// Takes planes and rows; the middle argument of the matching create call, cols, is left out.
void delete_3d_unsigned_char_array(uint8_t*** array, int32_t planes, int32_t rows);
void delete_3d_unsigned_short_array(uint16_t*** array, int32_t planes, int32_t rows);
void delete_3d_unsigned_int_array(uint32_t*** array, int32_t planes, int32_t rows);
uint32_t*** clear_3d_unsigned_int_array(uint32_t*** array, int32_t planes, int32_t cols, int32_t rows);

uint8_t** copy_2d_unsigned_char(uint8_t** src, uint8_t** dst, int32_t cols, int32_t rows);
uint16_t** copy_2d_unsigned_short(uint16_t** src, uint16_t** dst, int32_t cols, int32_t rows);
// The flat side is packed: for cols = 3, element [1][2] goes to dst[5]. A count below 1 copies
// nothing.
void copy_2d_to_1d_unsinged_short(uint16_t** src, uint16_t* dst, int32_t cols, int32_t rows);
void copy_2d_to_1d_unsinged_char(uint8_t** src, uint8_t* dst, int32_t cols, int32_t rows);
// Fills existing rows from a packed buffer of cols * rows elements, so create dst first.
void copy_1d_to_2d_unsinged_short(const uint16_t* src, uint16_t** dst, int32_t cols, int32_t rows);
void copy_1d_to_2d_unsinged_char(const uint8_t* src, uint8_t** dst, int32_t cols, int32_t rows);

// Limits value to 0..maximum, both ends included; a negative maximum is returned as it is for a
// non-negative value.
int32_t range(int32_t value, int32_t maximum);
