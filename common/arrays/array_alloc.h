// Shared core of the array utility family: flat, row (2-D) and plane (3-D)
// arrays built from separate allocations. Both libraries' member sets are thin
// wrappers over these templates.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace qv_arrays {

// All allocations of the family go through here. FailAllocationAfter(n) lets
// the n+1-th allocation from now on fail (n < 0 turns failures off); tests use
// it to drive the failure paths.
void* Allocate(size_t bytes, bool zero);
void Release(void* p);
void FailAllocationAfter(int n);

// Element count of a flat array from its two or three counts; -1 when the
// product does not fit, so the creator refuses it instead of allocating a
// wrapped-around size.
inline int64_t FlatCount(int32_t a, int32_t b, int32_t c = 1) {
  int64_t ab = 0, abc = 0;
  if (__builtin_mul_overflow(int64_t{a}, int64_t{b}, &ab) ||
      __builtin_mul_overflow(ab, int64_t{c}, &abc))
    return -1;
  return abc;
}

template <typename T>
T* CreateFlat(int64_t count, bool zero) {
  // No object may be larger than PTRDIFF_MAX bytes.
  if (count < 0 || static_cast<uint64_t>(count) > PTRDIFF_MAX / sizeof(T)) return nullptr;
  return static_cast<T*>(Allocate(static_cast<size_t>(count) * sizeof(T), zero));
}

template <typename T>
T** Create2d(int32_t cols, int32_t rows) {
  const int64_t n = rows > 0 ? rows : 0;
  T** table = static_cast<T**>(Allocate(static_cast<size_t>(n) * sizeof(T*), true));
  if (!table) return nullptr;
  for (int64_t r = 0; r < n; ++r) {
    table[r] = CreateFlat<T>(cols > 0 ? cols : 0, true);
    if (!table[r]) {
      for (int64_t k = 0; k < r; ++k) Release(table[k]);
      Release(table);
      return nullptr;
    }
  }
  return table;
}

template <typename T>
void Delete2d(T** table, int32_t rows) {
  if (!table) return;
  for (int32_t r = 0; r < rows; ++r) Release(table[r]);
  Release(table);
}

template <typename T>
T*** Create3d(int32_t planes, int32_t cols, int32_t rows) {
  const int64_t np = planes > 0 ? planes : 0;
  T*** top = static_cast<T***>(Allocate(static_cast<size_t>(np) * sizeof(T**), true));
  if (!top) return nullptr;
  for (int64_t p = 0; p < np; ++p) {
    top[p] = Create2d<T>(cols, rows);
    if (!top[p]) {
      for (int64_t k = 0; k < p; ++k) Delete2d(top[k], rows);
      Release(top);
      return nullptr;
    }
  }
  return top;
}

template <typename T>
void Delete3d(T*** top, int32_t planes, int32_t rows) {
  if (!top) return;
  for (int32_t p = 0; p < planes; ++p) Delete2d(top[p], rows);
  Release(top);
}

template <typename T>
T*** Clear3d(T*** top, int32_t planes, int32_t cols, int32_t rows) {
  if (planes < 1 || cols < 1 || rows < 1) return top;
  for (int32_t p = 0; p < planes; ++p)
    for (int32_t r = 0; r < rows; ++r) std::memset(top[p][r], 0, static_cast<size_t>(cols) * sizeof(T));
  return top;
}

template <typename T>
T** Copy2d(T** src, T** dst, int32_t cols, int32_t rows) {
  if (rows < 1 || cols < 1) return src;
  for (int32_t r = 0; r < rows; ++r) std::memcpy(dst[r], src[r], static_cast<size_t>(cols) * sizeof(T));
  return src;
}

}  // namespace qv_arrays
