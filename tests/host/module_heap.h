// Live heap bytes that one loaded library allocated itself, apart from what
// the runtimes it calls allocate: linked into a test executable, it replaces
// the process allocator and charges each allocation to the library when the
// caller of malloc or operator new lies in the library's code. Allocations
// that libraries it calls (an OpenCL runtime, libstdc++ internals) make on
// its behalf are not charged. Not available under the sanitizers, whose
// allocator must stay in place.
#pragma once

#include <cstddef>

namespace moduleheap {
// Whether the allocator replacement is in this build.
bool Available();
// Charges allocations from the code of the loaded object whose path contains
// `name` (e.g. "libQvPdafm"); false when no such object is loaded.
bool Watch(const char* name);
// Bytes allocated from the watched code and not freed yet.
long LiveBytes();
long LiveBlocks();
}  // namespace moduleheap
