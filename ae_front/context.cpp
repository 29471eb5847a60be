// The front context over the one state block: construction, start-up of the
// state machine, the flash state and the RGB-to-Y coefficients.
#include <cstring>
#include <initializer_list>

#include "ae_core/apex.h"
#include "ae_core/curve.h"
#include "ae_framework.h"
#include "frame_buffers.h"
#include "state_drive.h"

namespace QvAe {

// Takes the state block from the resource manager and puts its counters and rings into their start
// condition. Without a block only the debug pointer is set, which is why the other methods test
// m_pcState.
void CContext::Constructor() {
  const CResourceManager* rm = CResourceManager::GetInstance();
  m_pcState = rm ? rm->GetContextInstance() : nullptr;
  m_psDebugInfo = &m_sDebugInfo;
  CState* st = m_pcState;
  if (st == nullptr) return;
  // The handler table is static, so it is built once and reused by later constructions.
  if (CState::m_psState == nullptr) CState::m_psState = State::InitFuncTable();
  st->m_eId = CState::kNone;
  st->m_initialCounter = 0;
  st->m_firstFrame = 1;
  st->m_liveFrameCount = 0;
  st->m_liveFrameCount2 = 0;
  st->m_luxHoldCounter = 0;
  st->m_fastAeDone = 0;
  SStateRings& r = st->m_rings;
  // Each ring is attached to the function table stored inside itself.
  FrameBuffer::Attach(&r.needFlashRing, &r.needFlashRing.m_sDefaultFunc);
  FrameBuffer::Attach(&r.hdrDecisionRing, &r.hdrDecisionRing.m_sDefaultFunc);
  FrameBuffer::Attach(&r.bvChangedFlags, &r.bvChangedFlags.m_sDefaultFunc);
  FrameBuffer::Attach(&r.bvChangedDeltas, &r.bvChangedDeltas.m_sDefaultFunc);
  FrameBuffer::Attach(&r.face, &r.face.m_sDefaultFunc);
  FrameBuffer::Attach(&r.faceDxo, &r.faceDxo.m_sDefaultFunc);
  FrameBuffer::Attach(&r.gyro, &r.gyro.m_sDefaultFunc);
  FrameBuffer::Attach(&r.aeSettle, &r.aeSettle.m_sDefaultFunc);
  FrameBuffer::Attach(&r.faceDeltaEv, &r.faceDeltaEv.m_sDefaultFunc);
  // The main set's EV and LV rings are attached here as a pair, so the next loop covers only the
  // short and long sets.
  FrameBuffer::SelfConstructorForEvLvBuffer(&st->m_main.evRing, &st->m_main.lvRing);
  for (SFrameBuffers* set : {&st->m_shortSet, &st->m_longSet}) {
    FrameBuffer::Attach(&set->evRing, &set->evRing.m_sDefaultFunc);
    FrameBuffer::Attach(&set->lvRing, &set->lvRing.m_sDefaultFunc);
  }
  for (SFrameBuffers* set : {&st->m_main, &st->m_shortSet, &st->m_longSet}) {
    FrameBuffer::SelfConstructorForFilterdBuffer(&set->filter, &set->video);
    for (auto& ring : set->rtHdr) FrameBuffer::Attach(&ring, &ring.m_sDefaultFunc);
  }
}

// The handlers read the cached property pointers, so they are refreshed
// before the initial state runs; the metering binds again after it.
void CContext::Initialize() {
  if (m_pcState == nullptr) return;
  UpdateParameter();
  ReInitialize();
  UpdateParameter();
}

void CContext::ReInitialize() {
  CState* st = m_pcState;
  if (st == nullptr || CState::m_psState == nullptr) return;
  // A restart before the first start binds the properties the handlers read.
  if (m_psControlProperty == nullptr) UpdateParameter();
  st->m_eId = CState::kInitial;
  CState::m_psState[CState::kInitial].enter(st);
  // The id is read again after the enter handler, so if that handler moved it, the new state's
  // process handler runs.
  StateDrive::StoreProcessResult(st, CState::m_psState[st->m_eId].process(st));
  SStateValues& v = st->m_values;
  v.exposure[CExposure::kStill].SetExposureType(CExposure::kTypeStill);
  v.exposure[CExposure::kPreFlash].SetExposureType(CExposure::kTypePreFlash);
  v.exposure[CExposure::kNoFlash].SetExposureType(CExposure::kTypeNoFlash);
  InitialFlashStaticsInfo();
}

void CContext::InitialFlashStaticsInfo() {
  if (m_pcState) m_pcState->m_values.flashStats = SFlashStatisticsInfo{};
}

EFlashState CContext::GetZornaFlashState() const {
  return static_cast<EFlashState>(m_pcState ? m_pcState->m_values.flashState : 0);
}

// Going idle wipes the flash statistics, so whatever needs them has to read them before this call.
void CContext::SetZornaFlashState(EFlashState f) {
  if (m_pcState == nullptr) return;
  m_pcState->m_values.flashState = f;
  if (f == kFlashIdle) InitialFlashStaticsInfo();
}

// Returns a pointer into the state block, not a copy. Types 1 to 3 share the still object, and an
// unknown type falls back to the live view.
SExposureFactors* CContext::FlashExposureFactors(int32_t type) {
  if (m_pcState == nullptr) return nullptr;
  CExposure* x = m_pcState->m_values.exposure;
  switch (type) {
    case 1: case 2: case 3: return &x[CExposure::kStill].m_factors;
    case 4: return &x[CExposure::kPreFlash].m_factors;
    case 5: return &x[CExposure::kNoFlash].m_factors;
    case 6: return &x[CExposure::kNoFlashStill].m_factors;
    default: return &x[CExposure::kLiveview].m_factors;
  }
}

SFlashCondition* CContext::GetFlashCondition() {
  return m_pcState ? &m_pcState->m_values.exposure[CExposure::kStill].m_flashCondition : nullptr;
}

const uint16_t* CContext::GetRgb2Y_Coefficent() const {
  const CSceneKeeper* k = CSceneKeeper::GetInstance();
  return k ? k->GetRgbCoeff() : nullptr;
}

SRgbCoeff CContext::ChangeRgbCoefTargetBaseIso(float, float) {
  SRgbCoeff out{};
  const uint16_t* c = GetRgb2Y_Coefficent();
  if (c == nullptr || m_pcState == nullptr) return out;
  // Both copies take the size of out.c, so the state's array must be at least that large.
  std::memcpy(m_pcState->m_values.rgbCoeff, c, sizeof out.c);
  std::memcpy(out.c, c, sizeof out.c);
  return out;
}

// Under real-time HDR the luminance is the green level weighted by a Q8
// curve of itself; otherwise the configuration's RGB-to-Y mix.
uint16_t CContext::Rgb2Y(uint16_t r, uint16_t g, uint16_t b) {
  // The point count is passed to Interpolate as a literal 10 and has to change with this table.
  static constexpr Curve::SPoint kGreenWeight[] = {{5, 256},    {10, 230},   {15, 225},  {30, 209},
                                                   {70, 207},   {80, 197},   {3000, 197}, {3500, 222},
                                                   {4000, 243}, {4090, 256}};
  const SMeteringProperty* m = m_psMeteringProperty;
  if (m == nullptr || m->rtHdrThisFrame != 1) {
    const uint16_t* c = GetRgb2Y_Coefficent();
    if (c == nullptr) return 0;
    // The coefficients are Q11: when they sum to 2048, equal inputs of 1000 give 1000.
    return static_cast<uint16_t>((uint32_t{r} * c[0] + uint32_t{g} * c[1] + uint32_t{b} * c[2]) >> 11);
  }
  // Outside the table the weight is 256, or 1.0, which equals both end points, so there is no step
  // at 5 or 4090. A green of 1000 lies on the flat 197 stretch and gives 1000 * 197 >> 8 = 769;
  // red and blue play no part.
  const int32_t w = g < 5 || g > 4090 ? 256 : Curve::Interpolate(g, kGreenWeight, 10);
  return static_cast<uint16_t>(Fix::ClampProduct(int64_t{g} * w) >> 8);
}

}  // namespace QvAe
