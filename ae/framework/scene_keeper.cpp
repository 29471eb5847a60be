// Scene keeper: binds a configuration to a sensor, selects scenes, mirrors
// the configuration into the sensor's scene area and loads EV programs.
#include <cstring>

#include "ae_core/evp_walk.h"
#include "ae_framework.h"
#include "shared/scene_mirror.h"

namespace QvAe {

namespace {

using namespace EvpWalk;

// Checks EV program data, binds it to a sensor and copies or points to the parts that belong to
// the selected scene. SetDataAddress validates the whole table once and selects scene 0; SetScene
// then resolves the scene's record into table pointers and mirrors the tuning. MakeEvProgram and
// GetCurrentEvpBody later copy one table through those pointers without checking it again. The
// pointers lead into the configuration itself, so its storage must outlive the binding.
const uint16_t* Words(const SS16Table& t) { return reinterpret_cast<const uint16_t*>(t.data); }

}  // namespace

// Stands in when MakeEvProgram runs before a scene has set the header pointer.
const SEvpSceneHeader CSceneKeeper::tempEvpDataHeader = {0, 204, 0, 0};

void CSceneKeeper::Initialize() {
  const CResourceManager* rm = CResourceManager::GetInstance();
  for (int s = kCurrent; s <= kSuperWide; ++s)
    m_psArea[s] = rm ? rm->GetSceneKeeperInstance(static_cast<eDualSensor>(s)) : nullptr;
}

// Walks the data as scene records, each starting with its own length in words, and each holding a
// scene header followed by its tables. Later readers rely on this walk for their bounds, so a
// change of the layout must be made here as well.
bool CSceneKeeper::IsValidEvpData(const SS16Table& table) {
  const uint16_t* w = Words(table);
  const uint32_t count = table.count;
  if (w == nullptr || count < kEvpHeaderWords || w[1] == 0) return false;
  uint32_t at = kEvpHeaderWords;
  for (uint32_t scene = 0; scene < w[1]; ++scene) {
    if (at >= count) return false;
    const uint32_t length = w[at];
    // The shortest record has one word for each table. Comparing with count - at, not adding
    // length to at, keeps a huge length from wrapping round.
    if (length < kSceneHeaderWords + CEvProgram::kTables || length > count - at) return false;
    const uint32_t end = at + length;
    uint32_t t = at + kSceneHeaderWords;
    for (int k = 0; k < CEvProgram::kTables; ++k) {
      if (t >= end) return false;
      const uint32_t n = w[t];
      // Table 0 must have points because the other tables fall back to it. The upper limit bounds
      // the copies in MakeEvProgram and GetCurrentEvpBody, which take the point count from the
      // table.
      if (n > CEvProgram::kMaxPoints || (k == 0 && n == 0)) return false;
      // An empty table is just its zero count word; a filled one has its header and four words per
      // point, so 10 points take 40 words after the header.
      const uint32_t words = n == 0 ? 1 : kTableHeaderWords + 4 * n;
      if (words > end - t) return false;
      t += words;
    }
    // The next scene starts at the stated length, so spare words after the last table are allowed.
    at = end;
  }
  return true;
}

int32_t CSceneKeeper::SetDataAddress(const SAeConfigData* config, eDualSensor s) {
  SAeSceneArea* a = m_psArea[s];
  // Data that fails the check leaves the earlier binding untouched.
  if (a == nullptr || config == nullptr || !IsValidEvpData(config->evpData)) return kStatusNoScene;
  a->config = config;
  a->sceneQuantity = Words(config->evpData)[1];
  return SetScene(0, s);
}

bool CSceneKeeper::getSceneEvp(SS16Table* out, const SS16Table& table, uint32_t index) {
  const uint16_t* w = Words(table);
  if (w == nullptr || table.count < kEvpHeaderWords || index >= w[1]) return false;
  const uint16_t* r = Record(w, index);
  *out = SS16Table{r[0], {}, reinterpret_cast<const int16_t*>(r)};
  return true;
}

// Fills the gaps of a record. Missing tables 1 to 3 take table 0, and missing tables 4 to 6 take
// table 3 if the record has it, else table 0. With only 0 and 3 present, 1 and 2 use table 0 while
// 4 to 6 use table 3.
void CSceneKeeper::unpackEvp(SUnpackedEvp* evp, const SS16Table& record) {
  const uint16_t* raw[CEvProgram::kTables];
  RawTables(Words(record), raw);
  evp->tables[0] = raw[0];
  for (int k = 1; k <= 3; ++k) evp->tables[k] = raw[k] ? raw[k] : evp->tables[0];
  for (int k = 4; k <= 6; ++k)
    evp->tables[k] = raw[k] ? raw[k] : (raw[3] ? raw[3] : evp->tables[0]);
}

int32_t CSceneKeeper::SetScene(uint32_t scene, eDualSensor s) {
  SAeSceneArea* a = m_psArea[s];
  // An unknown scene is refused before anything is written, so the previous scene stays in force.
  if (a == nullptr || a->config == nullptr || scene >= a->sceneQuantity) return kStatusNoScene;
  const SAeConfigData* c = a->config;
  a->sceneNumber = scene;
  a->clearedAtSelection = 0;
  SceneMirror::MirrorFlicker(a, c);
  SS16Table record{};
  getSceneEvp(&record, c->evpData, scene);  // the data was checked when it was bound
  a->sceneRecord = record;
  SUnpackedEvp evp;
  unpackEvp(&evp, record);
  a->evProgram.m_pSceneHeader = reinterpret_cast<const SEvpSceneHeader*>(record.data);
  std::memcpy(a->evProgram.m_pTables, evp.tables, sizeof evp.tables);
  SceneMirror::MirrorTuning(a, c);
  return 0;
}

CEvProgram* CSceneKeeper::MakeEvProgram(uint32_t type, eDualSensor s) {
  SAeSceneArea* a = m_psArea[s];
  if (a == nullptr) return nullptr;
  CEvProgram& p = a->evProgram;
  // An unknown type or an unset pointer falls back to table 0, yet m_index keeps the type that was
  // asked for.
  const uint16_t* table = type < CEvProgram::kTables ? p.m_pTables[type] : nullptr;
  if (table == nullptr) table = p.m_pTables[0];
  p.m_index = type;
  p.m_sceneHeader = p.m_pSceneHeader ? *p.m_pSceneHeader : tempEvpDataHeader;
  if (table == nullptr) {
    p.m_tableHeader = SEvpTableHeader{};
    return &p;
  }
  std::memcpy(&p.m_tableHeader, table, sizeof p.m_tableHeader);
  // Copies just the points in use; entries past the count keep older contents, so readers must
  // stop at the count.
  std::memcpy(p.m_points, table + kTableHeaderWords, sizeof(SEvpPoint) * p.m_tableHeader.count);
  return &p;
}

SEvpBody CSceneKeeper::GetCurrentEvpBody(uint32_t type, eDualSensor s) const {
  SEvpBody body{};
  const SAeSceneArea* a = m_psArea[s];
  if (a == nullptr) return body;
  const uint16_t* table = type < CEvProgram::kTables ? a->evProgram.m_pTables[type] : nullptr;
  // Unlike MakeEvProgram, this does not fall back to table 0: an unknown type gives a zeroed body.
  if (table == nullptr) return body;
  std::memcpy(&body.header, table, sizeof body.header);
  std::memcpy(body.points, table + kTableHeaderWords, sizeof(SEvpPoint) * body.header.count);
  return body;
}

int32_t CSceneKeeper::GetSceneQty() const {
  return m_psArea[kCurrent] ? static_cast<int32_t>(m_psArea[kCurrent]->sceneQuantity) : 0;
}

uint32_t CSceneKeeper::GetDataVersion() const {
  const SAeConfigData* c = GetConfigfunc(kCurrent);
  return c ? c->version : 0;
}

uint32_t CSceneKeeper::GetSceneNumber() const {
  return m_psArea[kCurrent] ? m_psArea[kCurrent]->sceneNumber : 0;
}

const SAeConfigData* CSceneKeeper::GetConfigfunc(eDualSensor s) const {
  return m_psArea[s] ? m_psArea[s]->config : nullptr;
}

CalcExpTimeFunc CSceneKeeper::GetcalcExpTimefunc(eDualSensor s) const {
  if (m_psArea[s] == nullptr) return nullptr;
  const CContext* ctx = CContext::GetInstance();
  const CState* st = ctx ? ctx->m_pcState[s] : nullptr;
  // The choice follows the sensor number in the state block, not the slot, so it also works for
  // the current slot. Without a state the wide function is used.
  switch (st ? st->m_values.sensorNumber : 0) {
    case 1: return &Tele::AeConfig_calcExpTime;
    case 2: return &SuperWide::AeConfig_calcExpTime;
    default: return &Wide::AeConfig_calcExpTime;
  }
}

}  // namespace QvAe
