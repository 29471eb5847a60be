// Test-side control of the ion stand-in: make device opens, allocations or
// mappings fail, and count what is still open.
#pragma once

namespace qvion {

void FailNextOpens(int count);        // the next `count` ion_open calls fail (ENODEV)
void FailNextAllocs(int count);       // the next `count` ion_alloc_fd calls fail (ENOMEM)
// The next `count` allocations succeed but give buffers that cannot be
// mapped shared for writing (write-sealed).
void UnmappableNextAllocs(int count);
// The next `count` ion_close calls close the device but report EIO.
void FailNextCloses(int count);
void ClearFaults();

int OpenDevices();   // ion devices opened and not yet closed
int LiveBuffers();   // shared buffers whose descriptor is still open

// A host-side buffer of `len` bytes: allocates from the stand-in and maps it
// shared; returns the descriptor, or -1. The mapping goes to *ptr.
int HostAlloc(unsigned long len, void** ptr);
void HostFree(int fd, void* ptr, unsigned long len);

}  // namespace qvion
