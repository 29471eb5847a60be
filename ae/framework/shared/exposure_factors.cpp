// The context's pre-flash exposure factors.
#include "ae_framework.h"
#include "state_drive.h"

namespace QvAe {

SExposureFactors* CContext::CalcPreFlashExposureFactors() {
  CState* st = m_pcState[kCurrent];
  if (st == nullptr) return nullptr;
  return StateDrive::CalcHeldRtHdrFactors(st, st->m_values.exposure[CExposure::kPreFlash]);
}

}  // namespace QvAe
