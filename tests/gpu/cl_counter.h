// Counts the OpenCL objects a test process creates and releases. The test
// executable exports its own definitions of the create and release calls,
// which forward to the loader, so a library loaded into it is counted too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace clcount {

enum Kind { kContext, kQueue, kProgram, kKernel, kMem, kEvent, kKinds };

struct BufferCreation {
  size_t size;
  void* host_ptr;
  unsigned long flags;
  const void* mem;  // the buffer created
};

int Live(Kind kind);
int LiveTotal();
const std::vector<BufferCreation>& Buffers();  // every clCreateBuffer, in order
void ClearBuffers();

// Every successful kernel enqueue, with the arguments bound at that time.
struct Launch {
  std::string kernel;
  unsigned dims;
  std::vector<size_t> offset, global, local;  // empty when none was passed
  std::vector<int64_t> args;                  // 4-byte values as is, buffers as -1
  std::vector<const void*> mems;              // the buffer of each argument (or null)
};
const std::vector<Launch>& Launches();
void ClearLaunches();

// Every successful buffer read or write command, in order.
struct Transfer {
  const void* mem;
  const void* ptr;  // host memory read into or written from
  size_t offset, size;
  bool to_device;   // a write (host to device) or a read
};
const std::vector<Transfer>& Transfers();
void ClearTransfers();

// Records launches, kernel arguments, buffer creations and transfers (on by
// default). Tests that run many cycles or frames turn it off: the records
// would grow with every command and hide what the library holds.
void SetRecording(bool on);

// The next n program builds fail with CL_BUILD_PROGRAM_FAILURE without
// building, as a runtime's build can fail while other processes fill its
// shared program cache.
void FailNextBuilds(int n);

}  // namespace clcount
