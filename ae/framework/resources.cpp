// Resource manager and parameter keeper.
#include <algorithm>

#include "ae_framework.h"

namespace QvAe {

// Divides the host's buffer into one block per sensor and hands pointers into those blocks to the
// keepers. The current slot is no block of its own but an alias of one sensor's block, so a write
// through it changes that sensor. Initialize must obtain the blocks before the keepers fetch their
// areas; Select moves the alias and then repeats the binding. The sampler at the end fills a 16 x
// 16 grid of statistics from the colour planes.
int32_t CResourceManager::Initialize(uint64_t address, uint64_t size) {
  m_pool.SetBuffer(address, size);
  for (int s = kWide; s <= kSuperWide; ++s) {
    void* block = m_pool.Obtain(sizeof(SAeSensorBlock));
    if (block == nullptr) return 1;
    m_psBlock[s] = static_cast<SAeSensorBlock*>(block);
  }
  m_psBlock[kCurrent] = m_psBlock[kWide];
  CContext::GetInstance()->Constructor();
  CParamKeeper::GetInstance()->Initialize();
  CSceneKeeper::GetInstance()->Initialize();
  CContext::GetInstance()->UpdateParameter();
  return 0;
}

void CResourceManager::Select(uint32_t id) {
  // Ids 0 to 2 map to slots 1 to 3. Another id, or a sensor without a block, leaves the alias
  // where it was.
  if (id <= 2 && m_psBlock[id + 1] != nullptr) m_psBlock[kCurrent] = m_psBlock[id + 1];
  // Every cached current-sensor pointer is rebound, whatever the id.
  if (CContext* c = CContext::GetInstance()) c->ChangeCurrent();
  if (CParamKeeper* p = CParamKeeper::GetInstance()) p->Initialize();
  if (CSceneKeeper* k = CSceneKeeper::GetInstance()) k->Initialize();
  if (CContext* c = CContext::GetInstance()) c->UpdateParameter();
}

SAeParamArea* CResourceManager::GetParamKeeperInstance(eDualSensor s) const {
  return m_psBlock[s] ? &m_psBlock[s]->param : nullptr;
}

SAeSceneArea* CResourceManager::GetSceneKeeperInstance(eDualSensor s) const {
  return m_psBlock[s] ? &m_psBlock[s]->scene : nullptr;
}

// Without a resource manager the areas become null, so no pointer into an earlier buffer is kept.
void CParamKeeper::Initialize() {
  const CResourceManager* rm = CResourceManager::GetInstance();
  for (int s = kCurrent; s <= kSuperWide; ++s)
    m_psArea[s] = rm ? rm->GetParamKeeperInstance(static_cast<eDualSensor>(s)) : nullptr;
}

namespace {

// A sample clamped to the bit depth and scaled to 12 bits.
inline uint32_t To12Bit(uint32_t v, int32_t depth) {
  // At depth 10 a sample of 2000 is first cut to 1023 and then shifted left by 2 to 4092; at depth
  // 14 a sample of 16383 shifts right by 2 to 4095.
  const uint32_t maxCode = (1u << depth) - 1;
  if (v > maxCode) v = maxCode;
  if (depth < 12) return v << (12 - depth);
  return v >> (depth - 12);
}

}  // namespace

void CParamKeeper::makeSamplingStats(int32_t d, int32_t width, int32_t height) {
  SAeEntry* e = GetAeEntry();
  SInternalStats* st = GetInternalStats();
  // The depth limit keeps the shifts in To12Bit within the width of the type.
  if (e == nullptr || st == nullptr || d < 1 || d > 16) return;
  if (!e->redPlane || !e->greenPlane || !e->bluePlane) return;
  // Integer steps leave the remainder unsampled: a height of 3000 gives a step of 187, so the last
  // row read is 15 x 187 = 2805.
  const int32_t sh = height / 16, sw = width / 16;
  for (int32_t g = 0; g < 16; ++g) {
    for (int32_t i = 0; i < 16; ++i) {
      const int32_t at = g * sh * width + i * sw;
      const int idx = g * 16 + i;
      st->r[idx] = static_cast<uint16_t>(To12Bit(e->redPlane[at], d));
      st->g[idx] = static_cast<uint16_t>(To12Bit(e->greenPlane[at], d));
      st->b[idx] = static_cast<uint16_t>(To12Bit(e->bluePlane[at], d));
      st->y[idx] = 0;
    }
  }
}

}  // namespace QvAe
