// Resource manager, parameter keeper and scene keeper of the one context
// block: the block taken from the host's buffer, the pointers into its
// areas, the bound configuration, scene selection and EV programs.
#include <algorithm>
#include <cstring>

#include "ae_core/evp_walk.h"
#include "ae_framework.h"
#include "scene_mirror.h"

namespace QvAe {

// The order matters: the block pointer is set first because both keepers fetch their area
// addresses through it, and the context is constructed before them. Returns 1 when the pool cannot
// supply the block; the earlier block pointer is then left as it was and nothing is initialised.
int32_t CResourceManager::Initialize(uint64_t address, uint64_t size) {
  m_pool.SetBuffer(address, size);
  void* block = m_pool.Obtain(sizeof(SAeSensorBlock));
  if (block == nullptr) return 1;
  m_psBlock = static_cast<SAeSensorBlock*>(block);
  CContext::GetInstance()->Constructor();
  CParamKeeper::GetInstance()->Initialize();
  CSceneKeeper::GetInstance()->Initialize();
  return 0;
}

// Null until Initialize has obtained a block. The two getters below follow the same rule, and the
// keepers pass that null on through their own getters.
CState* CResourceManager::GetContextInstance() const {
  return m_psBlock ? &m_psBlock->state : nullptr;
}

SAeParamArea* CResourceManager::GetParamKeeperInstance() const {
  return m_psBlock ? &m_psBlock->param : nullptr;
}

SAeSceneArea* CResourceManager::GetSceneKeeperInstance() const {
  return m_psBlock ? &m_psBlock->scene : nullptr;
}

void CParamKeeper::Initialize() {
  const CResourceManager* rm = CResourceManager::GetInstance();
  m_psArea = rm ? rm->GetParamKeeperInstance() : nullptr;
}

SAeProperty* CParamKeeper::GetAeProperty() const { return m_psArea ? &m_psArea->property : nullptr; }

SExposureProperty* CParamKeeper::GetExposureProperty() const {
  return m_psArea ? &m_psArea->property.exposure : nullptr;
}

SControlProperty* CParamKeeper::GetControlProperty() const {
  return m_psArea ? &m_psArea->property.control : nullptr;
}

SMeteringProperty* CParamKeeper::GetMeteringProperty() const {
  return m_psArea ? &m_psArea->property.metering : nullptr;
}

SAeEntry* CParamKeeper::GetAeEntry() const { return m_psArea ? &m_psArea->entry : nullptr; }

SInternalStats* CParamKeeper::GetInternalStats() const {
  return m_psArea ? &m_psArea->stats : nullptr;
}

void CSceneKeeper::Initialize() {
  const CResourceManager* rm = CResourceManager::GetInstance();
  m_psArea = rm ? rm->GetSceneKeeperInstance() : nullptr;
}

namespace {

const uint16_t* Words(const SS16Table& t) { return reinterpret_cast<const uint16_t*>(t.data); }

}  // namespace

// The built-in data is the library's own, so it is bound without a walk.
int32_t CSceneKeeper::SetDataAddress(const SAeConfigData* config) {
  // The scene count is word 1 of the EV program data, so evpData must hold at least two words. The
  // configuration is kept by pointer and has to outlive its use here.
  if (m_psArea == nullptr || config == nullptr) return kStatusNoScene;
  m_psArea->config = config;
  m_psArea->sceneQuantity = Words(config->evpData)[1];
  return 0;
}

int32_t CSceneKeeper::SetScene(uint32_t scene) {
  SAeSceneArea* a = m_psArea;
  // Rejected before anything is written, so a bad number leaves the former scene in force. With 23
  // scenes the highest number accepted is 22.
  if (a == nullptr || a->config == nullptr || scene >= a->sceneQuantity) return kStatusNoScene;
  const SAeConfigData* c = a->config;
  a->sceneNumber = scene;
  a->clearedAtSelection = 0;
  SceneMirror::MirrorFlicker(a, c);
  const uint16_t* record = EvpWalk::Record(Words(c->evpData), scene);
  // A view into the bound configuration, not a copy: the record's first word is the count, and the
  // data pointer starts at that same word.
  a->sceneRecord = SS16Table{record[0], {}, reinterpret_cast<const int16_t*>(record)};
  CEvProgram& p = a->evProgram;
  p.m_pSceneHeader = reinterpret_cast<const SEvpSceneHeader*>(record);
  const uint16_t* raw[EvpWalk::kTables];
  EvpWalk::RawTables(record, raw);
  // An empty table 0 keeps the table 3 of the scene chosen before.
  const uint16_t* t0 = raw[0] ? raw[0] : p.m_pTables[3];
  // t0 has already read the former table 3, which the next loop overwrites; tables 4 to 6 then
  // fall back on the new table 3, so it must be settled first. If raw tables 3 and 5 are both
  // missing, table 5 ends up as table 0.
  p.m_pTables[0] = t0;
  for (int k = 1; k <= 3; ++k) p.m_pTables[k] = raw[k] ? raw[k] : t0;
  for (int k = 4; k <= 6; ++k) p.m_pTables[k] = raw[k] ? raw[k] : p.m_pTables[3];
  SceneMirror::MirrorTuning(a, c);
  return 0;
}

// A missing table leaves the program as it was; at most 20 points are taken,
// the room the program has.
CEvProgram* CSceneKeeper::MakeEvProgram(uint32_t type) {
  if (m_psArea == nullptr) return nullptr;
  CEvProgram& p = m_psArea->evProgram;
  const uint16_t* table = type < CEvProgram::kTables ? p.m_pTables[type] : nullptr;
  if (table == nullptr || p.m_pSceneHeader == nullptr) return &p;
  // From here the program in the scene area is overwritten in place, so a pointer from an earlier
  // call sees the new type as well.
  p.m_index = type;
  p.m_sceneHeader = *p.m_pSceneHeader;
  std::memcpy(&p.m_tableHeader, table, sizeof p.m_tableHeader);
  // Capped before the points are copied, since the copy takes its length from this count: a table
  // of 25 points yields 20.
  p.m_tableHeader.count = std::min<uint16_t>(p.m_tableHeader.count, CEvProgram::kMaxPoints);
  std::memcpy(p.m_points, table + EvpWalk::kTableHeaderWords,
              sizeof(SEvpPoint) * p.m_tableHeader.count);
  return &p;
}

int32_t CSceneKeeper::GetSceneQty() const {
  return m_psArea ? static_cast<int32_t>(m_psArea->sceneQuantity) : 0;
}

uint32_t CSceneKeeper::GetDataVersion() const {
  const SAeConfigData* c = GetConfigfunc();
  return c ? c->version : 0;
}

uint32_t CSceneKeeper::GetSceneNumber() const { return m_psArea ? m_psArea->sceneNumber : 0; }

const SAeConfigData* CSceneKeeper::GetConfigfunc() const {
  return m_psArea ? m_psArea->config : nullptr;
}

const uint16_t* CSceneKeeper::GetRgbCoeff() const {
  const SAeConfigData* c = GetConfigfunc();
  return c ? c->rgbCoeff : nullptr;
}

const int16_t* CSceneKeeper::GetWBnormalizedTargetDiff_Y() const {
  const SAeConfigData* c = GetConfigfunc();
  return c ? &c->wbNormalizedTargetDiffY : nullptr;
}

}  // namespace QvAe
