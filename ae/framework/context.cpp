// The context singleton: per-sensor state blocks, the current sensor's block
// and debug information, and the state-machine drive.
#include <cstring>

#include "ae_framework.h"
#include "build_info.h"
#include "shared/state_drive.h"

namespace QvAe {

using namespace StateDrive;

namespace {

// The kCurrent entry is left out on purpose, because ChangeCurrent fetches it separately once
// these three blocks have been built.
constexpr eDualSensor kRearSensors[] = {kWide, kTele, kSuperWide};

void WireSet(SFrameBuffers* set) {
  FrameBuffer::SelfConstructorForFilterdBuffer(&set->filter, &set->video);
  FrameBuffer::SelfConstructorForEvLvBuffer(&set->evRing, &set->lvRing);
  FrameBuffer::SelfConstructorForDelayEvBuffer(&set->delayRing);
  for (auto& ring : set->rtHdr) FrameBuffer::Attach(&ring, nullptr);
}

// The state constructor: no state yet, every buffer on its policy table, the
// handler table built once.
void ConstructState(CState* st, int32_t sensorNumber) {
  // The block stays at kNone until SensorInitialize enters kInitial.
  st->m_eId = CState::kNone;
  WireSet(&st->m_main);
  WireSet(&st->m_short.buffers);
  WireSet(&st->m_long.buffers);
  FrameBuffer::Attach(&st->m_nightEv, &FrameBuffer::sNightEvBufferFunc);
  FrameBuffer::Attach(&st->m_llHdrRatio, &FrameBuffer::sLLHdrRatioBufferFunc);
  FrameBuffer::Attach(&st->m_sceneDetRatio, &FrameBuffer::sSceneDetRatioBufferFunc);
  FrameBuffer::SelfConstructorForOffsetEvBuffer(&st->m_rings.offsetEv);
  FrameBuffer::SelfConstructorForHdrAutoDetectionBuffer(&st->m_rings.hdrAutoDetection);
  // The number set here later selects the debug block in ChangeCurrent and decides which SV offset
  // the EXIF conversions use.
  st->m_values.sensorNumber = sensorNumber;
  // The handler table is shared by the state blocks, so the first block constructed builds it and
  // the following ones find it set.
  if (CState::m_psState == nullptr) CState::m_psState = State::InitFuncTable();
}

}  // namespace

// The sensor blocks must come first: ChangeCurrent reads sensorNumber from the current block, and
// ConstructState is what writes it.
void CContext::Constructor() {
  for (eDualSensor s : kRearSensors) SensorConstructor(s);
  ChangeCurrent();
}

// Without a resource manager or a block the state entry becomes null, which the other methods test
// for. The debug pointer is set either way.
void CContext::SensorConstructor(eDualSensor s) {
  const CResourceManager* rm = CResourceManager::GetInstance();
  CState* st = rm ? rm->GetContextInstance(s) : nullptr;
  m_pcState[s] = st;
  const int32_t number = s == kSuperWide ? 2 : (s == kTele ? 1 : 0);
  if (st) ConstructState(st, number);
  m_psDebugInfo[s] = &m_sDebugInfo[number];
}

void CContext::ChangeCurrent() {
  const CResourceManager* rm = CResourceManager::GetInstance();
  CState* st = rm ? rm->GetContextInstance(kCurrent) : nullptr;
  m_pcState[kCurrent] = st;
  if (st == nullptr) {
    m_psDebugInfo[kCurrent] = nullptr;
    return;
  }
  const int32_t n = st->m_values.sensorNumber;
  // A number outside 0 to 2 falls back to the first debug block, which keeps the index inside the
  // array.
  m_psDebugInfo[kCurrent] = &m_sDebugInfo[(n >= 0 && n <= 2) ? n : 0];
}

void CContext::Initialize() {
  // A non-null state entry can only have come from an existing resource manager, which is why rm
  // is used below without a test.
  if (!m_pcState[kCurrent] || !m_pcState[kWide] || !m_pcState[kTele] || !m_pcState[kSuperWide])
    return;
  CResourceManager* rm = CResourceManager::GetInstance();
  for (eDualSensor s : kRearSensors) {
    // The selection index is the enumerator minus one, so the numeric values of eDualSensor matter
    // here. After the loop the selection goes back to index 0.
    rm->Select(static_cast<uint32_t>(s - 1));
    SensorInitialize(s);
    SetExpDiagram(static_cast<EExpDiagram>(32), 0, s);
  }
  rm->Select(0);
}

void CContext::SensorInitialize(eDualSensor s) {
  CState* st = m_pcState[s];
  if (st == nullptr || CState::m_psState == nullptr) return;
  // The id is set before the handlers run, so code called from enter or process already sees
  // kInitial. The process result is stored at once, which completes one full pass of the state
  // machine.
  st->m_eId = CState::kInitial;
  const State::SConfig& initial = CState::m_psState[CState::kInitial];
  initial.enter(st);
  StoreProcessResult(st, initial.process(st));
  for (int role = 1; role <= 3; ++role) st->m_values.exposure[role].SetExposureType(role);
  InitialFlashStaticsInfo(s);
}

void CContext::ReInitialize() { SensorInitialize(kCurrent); }

void CContext::InitialFlashStaticsInfo(eDualSensor s) {
  if (CState* st = m_pcState[s]) std::memset(&st->m_values.flashStats, 0, sizeof(SFlashStatisticsInfo));
}

EFlashState CContext::GetZornaFlashState() const {
  return m_pcState[kCurrent] ? static_cast<EFlashState>(m_pcState[kCurrent]->m_values.flashState)
                             : kFlashIdle;
}

void CContext::SetZornaFlashState(EFlashState f) {
  CState* st = m_pcState[kCurrent];
  if (st == nullptr) return;
  // The order matters. Going idle clears the statistics, while the two latch states each fill one
  // luminance and leave the other alone. The no-flash value thus survives until the pre-flash
  // value joins it, and FlashExposureFactorsNor can compare the two.
  st->m_values.flashState = f;
  if (f == kFlashIdle) InitialFlashStaticsInfo(kCurrent);
  const uint32_t y = GetAverageY();
  // The luminance saturates instead of wrapping: 70000 is stored as 65535, where a plain cast
  // would give 4464.
  const uint16_t linear = static_cast<uint16_t>(y > 0xFFFF ? 0xFFFF : y);
  if (f == kFlashNoFlashLatched) st->m_values.flashStats.noFlashY = linear;
  if (f == kFlashPreFlashLatched) {
    st->m_values.flashStats.preFlashY = linear;
    // Pending: flash algorithm (the flash cluster values of the statistics).
  }
}

void CContext::SetShootingMode(int32_t m, eDualSensor s) {
  if (CState* st = m_pcState[s]) st->m_values.shootingMode = static_cast<uint16_t>(m);
}

uint16_t CContext::GetShootingMode(eDualSensor s) const {
  const CState* st = m_pcState[s];
  return st ? st->m_values.shootingMode : 0;
}

int32_t* CContext::GetColorChartData() const {
  CState* st = m_pcState[kCurrent];
  // The caller gets a pointer into the live state, so a write through it changes the current
  // sensor's block directly.
  return st ? &st->m_values.colorChartData : nullptr;
}

int32_t* CContext::GetDynamicRangeChartData() const {
  CState* st = m_pcState[kCurrent];
  return st ? &st->m_values.dynamicRangeChartData : nullptr;
}

uint16_t CContext::GetLowContrastDetectionData() const {
  const CState* st = m_pcState[kCurrent];
  return st ? st->m_values.lowContrast : 0;
}

bool CContext::IsSeamlessHdr() const {
  const CState* st = m_pcState[kCurrent];
  return st && st->m_values.seamlessHdr == 1;
}

bool CContext::IsRealLLHDR() const {
  const CState* st = m_pcState[kCurrent];
  return st && st->m_values.realLlHdr;
}

uint32_t CContext::GetFaceDetectionInfo() const {
  const SAeDebugInfo* d = m_psDebugInfo[kCurrent];
  if (d == nullptr) return 0;
  int32_t v = d->faceValue;
  // After the clamp the result lies in 1024 to 3071, and video shifts it to 4096 to 6143, so the
  // two ranges never overlap. A face value of 0 gives 2048, or 5120 in video. The return value 0
  // is left to mean that there is no debug block.
  v = v < -1024 ? -1024 : (v > 1023 ? 1023 : v);
  uint32_t r = static_cast<uint32_t>(v + 2048);
  if (m_psExposureProperty && m_psExposureProperty->video == 1) r += 3072;
  return r;
}

}  // namespace QvAe
