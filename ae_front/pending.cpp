// Members whose front behaviour comes with the front state machine, metering
// and exposure program. Each answers neutrally until then.
#include "ae_framework.h"

namespace QvAe {

// Pending: front metering (parameter binding of the metering stages).
void CMetering::UpdateParameter() {}

// Pending: front exposure program (external flicker and super-night helpers).
void CExposure::ExternalReduceFlicker(int16_t*, int16_t*, bool) {}
void CExposure::ExternalSuperNightExpDiagram(int16_t*, int16_t*) {}
void CExposure::ExternalSuperNightExpDiagram_Tripod(int16_t*, int16_t*) {}

// Pending: front exposure program (the live-view clip to the EV program and
// the real-time-HDR factors). The clip passes the target through and the
// factors are the object's own as the context set them.
int16_t CExposure::ClipLiveviewEv(int32_t, int16_t target, int16_t) { return target; }
SExposureFactors* CExposure::CalcRtHdrLiveviewExposureFactors(CExposure*, CExposure*) { return &m_factors; }
SExposureFactors* CExposure::CalcRtHdrStillExposureFactors(CExposure*, CExposure*, int32_t) { return &m_factors; }

// Pending: front exposure program (the debug factors).
SExposureFactors* CContext::GetDebugExposureFactors(int32_t) { return nullptr; }

}  // namespace QvAe
