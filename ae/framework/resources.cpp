// Resource manager and parameter keeper.
#include <algorithm>

#include "ae_framework.h"

namespace QvAe {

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
  if (id <= 2 && m_psBlock[id + 1] != nullptr) m_psBlock[kCurrent] = m_psBlock[id + 1];
  // Every cached current-sensor pointer is rebound, whatever the id.
  if (CContext* c = CContext::GetInstance()) c->ChangeCurrent();
  if (CParamKeeper* p = CParamKeeper::GetInstance()) p->Initialize();
  if (CSceneKeeper* k = CSceneKeeper::GetInstance()) k->Initialize();
  if (CContext* c = CContext::GetInstance()) c->UpdateParameter();
}

CState* CResourceManager::GetContextInstance(eDualSensor s) const {
  return m_psBlock[s] ? &m_psBlock[s]->state : nullptr;
}

SAeParamArea* CResourceManager::GetParamKeeperInstance(eDualSensor s) const {
  return m_psBlock[s] ? &m_psBlock[s]->param : nullptr;
}

SAeSceneArea* CResourceManager::GetSceneKeeperInstance(eDualSensor s) const {
  return m_psBlock[s] ? &m_psBlock[s]->scene : nullptr;
}

void CParamKeeper::Initialize() {
  const CResourceManager* rm = CResourceManager::GetInstance();
  for (int s = kCurrent; s <= kSuperWide; ++s)
    m_psArea[s] = rm ? rm->GetParamKeeperInstance(static_cast<eDualSensor>(s)) : nullptr;
}

SAeProperty* CParamKeeper::GetAeProperty(eDualSensor s) const {
  return m_psArea[s] ? &m_psArea[s]->property : nullptr;
}

SExposureProperty* CParamKeeper::GetExposureProperty(eDualSensor s) const {
  return m_psArea[s] ? &m_psArea[s]->property.exposure : nullptr;
}

SControlProperty* CParamKeeper::GetControlProperty(eDualSensor s) const {
  return m_psArea[s] ? &m_psArea[s]->property.control : nullptr;
}

SMeteringProperty* CParamKeeper::GetMeteringProperty(eDualSensor s) const {
  return m_psArea[s] ? &m_psArea[s]->property.metering : nullptr;
}

SAeEntry* CParamKeeper::GetAeEntry() const {
  return m_psArea[kCurrent] ? &m_psArea[kCurrent]->entry : nullptr;
}

SInternalStats* CParamKeeper::GetInternalStats() const {
  return m_psArea[kCurrent] ? &m_psArea[kCurrent]->stats : nullptr;
}

void CParamKeeper::GetAeEntryRtHdrInternal(int32_t bitDepth, int32_t width, int32_t height) {
  if (m_psArea[kCurrent] == nullptr) return;
  if (bitDepth == 10 || bitDepth == 12 || bitDepth == 14) makeMergedStats(bitDepth, width, height);
}

namespace {

// A sample clamped to the bit depth and scaled to 12 bits.
inline uint32_t To12Bit(uint32_t v, int32_t depth) {
  const uint32_t maxCode = (1u << depth) - 1;
  if (v > maxCode) v = maxCode;
  if (depth < 12) return v << (12 - depth);
  return v >> (depth - 12);
}

}  // namespace

void CParamKeeper::makeMergedStats(int32_t d, int32_t width, int32_t height) {
  SAeEntry* e = GetAeEntry();
  SInternalStats* st = GetInternalStats();
  if (e == nullptr || st == nullptr || d < 1 || d > 16) return;
  const uint16_t* planes[3] = {e->redPlane, e->greenPlane, e->bluePlane};
  const bool havePlanes = planes[0] && planes[1] && planes[2];
  const uint32_t maxCode = (1u << d) - 1;
  const int32_t bw = width / 16, bh = height / 16;
  const uint16_t n = static_cast<uint16_t>(bw * bh);
  const uint16_t* c = CSceneKeeper::GetInstance() ? CSceneKeeper::GetInstance()->GetRgbCoeff(kCurrent)
                                                  : nullptr;
  for (int32_t g = 0; g < 16; ++g) {
    for (int32_t i = 0; i < 16; ++i) {
      uint16_t mean[3] = {0, 0, 0};
      for (int p = 0; p < 3; ++p) {
        uint32_t sum = 0;
        if (havePlanes) {
          for (int32_t row = g * bh; row < g * bh + bh; ++row)
            for (int32_t col = i * bw; col < i * bw + bw; ++col)
              sum += std::min<uint32_t>(planes[p][row * width + col], maxCode);
        }
        // The scaled sum is kept in 16 bits, as the block sizes in use allow.
        const uint16_t scaled = static_cast<uint16_t>(d < 12 ? sum << (12 - d) : sum >> (d - 12));
        mean[p] = n ? static_cast<uint16_t>(scaled / n) : 0;
      }
      const int idx = g * 16 + i;
      st->r[idx] = mean[0];
      st->g[idx] = mean[1];
      st->b[idx] = mean[2];
      st->y[idx] = c ? static_cast<uint16_t>((mean[0] * c[0] + mean[1] * c[1] + mean[2] * c[2]) >> 11)
                     : 0;
    }
  }
}

void CParamKeeper::makeSamplingStats(int32_t d, int32_t width, int32_t height) {
  SAeEntry* e = GetAeEntry();
  SInternalStats* st = GetInternalStats();
  if (e == nullptr || st == nullptr || d < 1 || d > 16) return;
  if (!e->redPlane || !e->greenPlane || !e->bluePlane) return;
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
