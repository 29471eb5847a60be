// Counts the OpenCL objects a test process creates and releases. The test
// executable exports its own definitions of the create and release calls,
// which forward to the loader, so a library loaded into it is counted too.
#pragma once

#include <cstddef>
#include <vector>

namespace clcount {

enum Kind { kContext, kQueue, kProgram, kKernel, kMem, kEvent, kKinds };

struct BufferCreation {
  size_t size;
  void* host_ptr;
  unsigned long flags;
};

int Live(Kind kind);
int LiveTotal();
const std::vector<BufferCreation>& Buffers();  // every clCreateBuffer, in order
void ClearBuffers();

}  // namespace clcount
