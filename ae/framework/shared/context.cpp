// The context's drive of the current state block: the state machine's
// handlers, the parameter refresh and the exposure diagram.
#include "ae_framework.h"
#include "state_drive.h"

namespace QvAe {

using namespace StateDrive;

// Drives the current state block through its handler set; each entry point does nothing, or
// returns a fallback, when the block or its set is missing. Handlers may call ChangeState
// themselves, so a set looked up before a call can be stale after it. A process result is stored
// in the block as the returned EV, which the context falls back on when no handler set applies.
void CContext::UpdateParameter() {
  const CParamKeeper* pk = CParamKeeper::GetInstance();
  m_psMeteringProperty = pk ? pk->GetMeteringProperty() : nullptr;
  m_psExposureProperty = pk ? pk->GetExposureProperty() : nullptr;
  m_psControlProperty = pk ? pk->GetControlProperty() : nullptr;
  m_psCurrentDebugInfo = CurrentDebugInfo();
  if (CState* st = Current()) st->m_metering.UpdateParameter();
}

CState::EId CContext::GetCurrentState() const {
  return Current() ? Current()->m_eId : CState::kNone;
}

void CContext::ChangeState(CState::EId id) {
  CState* st = Current();
  if (st == nullptr || !ValidId(id) || id == st->m_eId || CState::m_psState == nullptr) return;
  // Leaving the construction state (-1) has no handler.
  if (const State::SConfig* old = HandlersOf(st)) old->leave(st, id);
  // The id changes between the two handlers: leave still runs under the old state, enter under the
  // new one.
  st->m_eId = id;
  CState::m_psState[id].enter(st);
}

int32_t CContext::Process() {
  CState* st = Current();
  const State::SConfig* h = HandlersOf(st);
  if (h == nullptr) return st ? st->m_values.returnedEv : 0;
  const int32_t result = h->process(st);
  StoreProcessResult(st, result);
  return result;
}

void CContext::Start() {
  CState* st = Current();
  const State::SConfig* h = HandlersOf(st);
  if (h == nullptr) return;
  st->m_values.exposure[CExposure::kLiveview].SetExposureType(CExposure::kLiveview);
  h->start(st);
  if (SAeDebugInfo* d = CurrentDebugInfo()) d->stopWord = 0;
}

void CContext::Stop() {
  CState* st = Current();
  const State::SConfig* h = HandlersOf(st);
  if (h == nullptr) return;
  h->stop(st);
  if (SAeDebugInfo* d = CurrentDebugInfo()) d->stopWord = 1;
}

void CContext::Flash(EFlashSeq seq) {
  CState* st = Current();
  if (const State::SConfig* h = HandlersOf(st)) h->flash(st, seq);
}

void CContext::ChangeFlashState(EFlashSeq seq) {
  CState* st = Current();
  if (HandlersOf(st) == nullptr) return;
  Flash(seq);
  // The flash handler may have changed the state, so the set is looked up again:
  // kFlashSeqMainFlash in live view makes the main flash process run here, and kFlashSeqEnd then
  // leads back.
  if (const State::SConfig* h = HandlersOf(st)) StoreProcessResult(st, h->process(st));
  Flash(kFlashSeqEnd);
}

void CContext::SetExposureDiagram(EExpDiagram d) {
  if (CState* st = Current()) st->m_values.expDiagram = d;
}

EExpDiagram CContext::GetExposureDiagram() const {
  const CState* st = Current();
  return static_cast<EExpDiagram>(st ? st->m_values.expDiagram : 0);
}

}  // namespace QvAe
