// Counts every heap allocation of the process (operator new, malloc, calloc,
// realloc) while counting is on, and can make a calloc fail; linked into a
// test executable, it replaces the allocator for the libraries the test
// loads too.
#pragma once

namespace allocs {
void Start();           // zeroes the count and starts counting
unsigned long Stop();   // stops counting, returns the count
// Makes every calloc of exactly this many bytes fail (0: none fails).
void FailCalloc(unsigned long bytes);
void FailCallocAt(unsigned long n);  // the n-th calloc from now returns null (0: none fails)
}  // namespace allocs
