// The handler set of a state block's current state and the store of a
// process handler's result, used by the context's state-machine drive, and
// the real-time-HDR factors of an exposure object over the held EVs.
#pragma once

#include "ae_framework.h"

namespace QvAe::StateDrive {

inline bool ValidId(int32_t id) { return id >= CState::kInitial && id <= CState::kStop; }

// The handler set of a state block's current state; null outside 0..4.
inline const State::SConfig* HandlersOf(const CState* st) {
  return st && CState::m_psState && ValidId(st->m_eId) ? &CState::m_psState[st->m_eId] : nullptr;
}

inline void StoreProcessResult(CState* st, int32_t result) {
  st->m_values.returnedEv = static_cast<int16_t>(result & 0xFFFF);
  st->m_values.previousRawEv = st->m_values.rawEv;
}

// Sets target and proper EV of an exposure object and of the live short and
// long objects from the state's EVs in force and held raw EVs, and computes
// the object's real-time-HDR factors over them.
template <typename State, typename Exposure>
inline SExposureFactors* CalcHeldRtHdrFactors(State* st, Exposure& main) {
  auto& v = st->m_values;
  Exposure& sh = st->m_short.exposure[0];
  Exposure& lg = st->m_long.exposure[0];
  sh.SetTargetEv(v.evInForceShort);
  sh.SetProperEv(st->m_short.heldRawEv);
  lg.SetTargetEv(v.evInForceLong);
  lg.SetProperEv(st->m_long.heldRawEv);
  main.SetTargetEv(v.evInForce);
  main.SetProperEv(v.rawEv);
  return main.CalcRtHdrLiveviewExposureFactors(&sh, &lg, 0, kCurrent);
}

}  // namespace QvAe::StateDrive
