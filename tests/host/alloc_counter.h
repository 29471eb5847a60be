// Counts every heap allocation of the process (operator new, malloc, calloc,
// realloc) while counting is on; linked into a test executable, it replaces
// the allocator for the libraries the test loads too.
#pragma once

namespace allocs {
void Start();           // zeroes the count and starts counting
unsigned long Stop();   // stops counting, returns the count
void FailCallocAt(unsigned long n);  // the n-th calloc from now returns null (0: none fails)
}  // namespace allocs
