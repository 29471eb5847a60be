/*
 * Hands out consecutive pieces of a host buffer by advancing a used counter. SetBuffer must come
 * first, since it sets all three fields Obtain relies on.
 */
#include "ae_core/memory_pool.h"

#include <cstring>

#include "ae_core/ae_log.h"

namespace QvAe {

void CMemoryPool::SetBuffer(uint64_t address, uint64_t size) {
  if (address == 0) size = 0;
  if (size > 0) std::memset(reinterpret_cast<void*>(address), 0, size);
  m_pBufferAddress = address;
  m_bufferSize = size;
  m_bufferUsedSize = 0;
}

void* CMemoryPool::Obtain(uint64_t size) {
  const uint64_t freeSize = m_bufferSize - m_bufferUsedSize;
  if (size > 0 && size <= freeSize) {
    const uint64_t used = (m_bufferUsedSize + size + 3) & ~uint64_t{3};
    // Rounding can pass the end even when the size fits: with 10 bytes and 8 used, a request for 2
    // rounds up to 12 and fails.
    if (used <= m_bufferSize) {
      void* p = reinterpret_cast<void*>(m_pBufferAddress + m_bufferUsedSize);
      m_bufferUsedSize = used;
      return p;
    }
  }
  LogBuildBanner();
  QVAE_LOG("AE_LIB: %s: obtain failed (size=%lu, freeSize=%lu, m_pBufferAddress=%p, "
           "m_bufferSize=%lu, m_bufferUsedSize=%lu)\n",
           "Obtain", static_cast<unsigned long>(size), static_cast<unsigned long>(freeSize),
           reinterpret_cast<void*>(m_pBufferAddress), static_cast<unsigned long>(m_bufferSize),
           static_cast<unsigned long>(m_bufferUsedSize));
  return nullptr;
}

}  // namespace QvAe
