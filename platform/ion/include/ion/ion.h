// Ion allocator and dma-buf sync interface provided by the platform stand-in.
// Buffers are shared file descriptors that any process part can mmap.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Opens the ion device; returns its descriptor or a negative errno value.
int ion_open(void);
// Closes the ion device; 0 or a negative errno value.
int ion_close(int fd);
// Allocates `len` bytes from the heaps in `heap_mask` into a new shared
// descriptor stored in *handle_fd; 0 or a negative errno value.
int ion_alloc_fd(int fd, size_t len, size_t align, unsigned int heap_mask,
                 unsigned int flags, int* handle_fd);
// Cache sync of a shared buffer through the ion device; 0 or a negative errno.
int ion_sync_fd(int fd, int handle_fd);

// dma-buf begin/end of CPU access (the DMA_BUF_IOCTL_SYNC request) on a shared
// buffer; flags as DMA_BUF_SYNC_*. 0, or -1 with errno set.
#define ION_DMA_BUF_SYNC_READ (1u << 0)
#define ION_DMA_BUF_SYNC_WRITE (2u << 0)
#define ION_DMA_BUF_SYNC_RW (ION_DMA_BUF_SYNC_READ | ION_DMA_BUF_SYNC_WRITE)
#define ION_DMA_BUF_SYNC_START (0u << 2)
#define ION_DMA_BUF_SYNC_END (1u << 2)
int ion_dma_buf_sync(int handle_fd, uint64_t flags);

#ifdef __cplusplus
}
#endif
