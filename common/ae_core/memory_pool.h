// Bump allocator over the host's work buffer. The buffer stays the host's;
// nothing is ever freed.
#pragma once

#include <cstdint>

namespace QvAe {

class CMemoryPool {
 public:
  // Zero-fills the buffer and starts with nothing used. A null address counts
  // as an empty buffer, so every later Obtain fails.
  void SetBuffer(uint64_t address, uint64_t size);
  // address + used, or null (logged) for size 0 or not enough free space; the
  // used size advances rounded up to a multiple of 4 and never passes the end.
  void* Obtain(uint64_t size);
  uint64_t getFreeSize() const { return m_bufferSize - m_bufferUsedSize; }

  uint64_t m_pBufferAddress;
  uint64_t m_bufferSize;
  uint64_t m_bufferUsedSize;
};
static_assert(sizeof(CMemoryPool) == 24);

}  // namespace QvAe
