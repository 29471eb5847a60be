// Handler table of the AE states and the initial state.
#include <cstring>
#include <initializer_list>

#include "ae_framework.h"
#include "build_info.h"

namespace QvAe::State {

namespace {

int32_t DefaultProcess(CState*) { return 0; }
void DefaultNothing(CState*) {}
void DefaultFlash(CState*, EFlashSeq) {}
void DefaultLeave(CState*, CState::EId) {}

SConfig g_table[5];
bool g_built = false;

const SControlProperty* Control() {
  const CContext* c = CContext::GetInstance();
  return c ? c->m_psControlProperty : nullptr;
}

}  // namespace

namespace CInitial {

void globalValue(CState* st) {
  SStateValues& v = st->m_values;
  v.startupFlag = 1;
  v.liveFrameCount = 0;
  v.startupCounter = 0;
  v.fastAeSeedEv = 0;
  for (int16_t& e : v.stopEv) e = 0;
  v.stopFlag = 0;
  v.hdrModeUi = -1;
  if (CContext* c = CContext::GetInstance()) {
    for (SAeDebugInfo& d : c->m_sDebugInfo) {
      std::memset(&d, 0, sizeof d);
      d.buildNumberLow = static_cast<uint16_t>(kBuildNumber & 0xFFFF);
      d.buildNumberHigh = static_cast<uint16_t>(static_cast<uint32_t>(kBuildNumber) >> 16);
    }
  }
  // Pending: scene services (capture-information slots of the three sensors).
  v.superNightEnable = 0;
}

void enter(CState* st) {
  const SControlProperty* c = Control();
  const int16_t a = c ? c->initialProperEv : 0;
  const int16_t comp = c ? c->evCompensation : 0;
  const int16_t ev = static_cast<int16_t>(a - comp);
  for (SFrameBuffers* set : {&st->m_main, &st->m_short.buffers, &st->m_long.buffers}) {
    FrameBuffer::ResetBuffer(set, ev, a);
    FrameBuffer::ResetVideoBuffer(set, ev, a);
  }
  FrameBuffer::ResetRthdr(&st->m_main, ev, ev);
  st->m_values.exposure[CExposure::kLiveview].SetProperEvForWb(ev);
  st->m_values.flashEv = ev;
  st->m_initialCounter = 0;
  globalValue(st);
}

int32_t process(CState* st) {
  const SControlProperty* c = Control();
  const int16_t a = c ? c->initialProperEv : 0;
  const int16_t comp = c ? c->evCompensation : 0;
  st->m_values.rawEv = a;
  st->m_short.heldEv = st->m_long.heldEv = a;
  st->m_short.heldRawEv = st->m_long.heldRawEv = static_cast<int16_t>(a - comp);
  if (st->m_initialCounter++ >= 0) CContext::GetInstance()->ChangeState(CState::kLiveview);
  st->m_rings.motion.Fill(1);
  return static_cast<int16_t>(a - comp);
}

}  // namespace CInitial

const SConfig* InitFuncTable() {
  if (g_built) return g_table;
  for (SConfig& c : g_table)
    c = SConfig{&DefaultProcess, &DefaultNothing, &DefaultNothing, &DefaultFlash, &DefaultNothing,
                &DefaultLeave};
  g_table[CState::kInitial].process = &CInitial::process;
  g_table[CState::kInitial].enter = &CInitial::enter;
  // Pending: AE state machine (live view, flash preparation, main flash and stop handlers).
  g_built = true;
  return g_table;
}

}  // namespace QvAe::State
