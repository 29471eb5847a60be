// Members whose front behaviour comes with the front state machine, metering
// and exposure program. Each answers neutrally until then.
#include "ae_framework.h"
#include "state_handlers.h"

namespace QvAe {

// Pending: front metering (parameter binding of the metering stages); only
// the flash algorithm's records are bound until then.
void CMetering::UpdateParameter() { m_flash.UpdateParameter(); }

// Pending: front context exposure factors (live view, still, pre-flash,
// no-flash and debug factors).
SExposureFactors* CContext::GetExpFactor(int32_t) { return nullptr; }
SExposureFactors* CContext::GetDebugExposureFactors(int32_t) { return nullptr; }

// Pending: front context EXIF and scene services (ISO, minimum EV, brightness
// change, flicker detection, capture information, smoothing filters).
uint32_t CContext::Sv2StdIso(int16_t, bool) { return 0; }
int16_t CContext::GetCurrentScene_MinEv() { return 0; }
bool CContext::CalcBvChanged() { return false; }
int32_t CContext::UpdateFlickerDetection(uint16_t, uint32_t, int16_t) { return 0; }
void CContext::UpdateCaptureInfo() {}
bool CContext::applyFaceDetSmoothFilter() { return false; }

// Pending: front frame buffers (the EV ring resets).
void CContext::ResetFrameBuffer(int16_t, int16_t, int16_t, bool) {}
void CContext::ResetFrameBufferModeChange(int16_t, int16_t, int16_t) {}
void CContext::ResetFlashFrameBuffer(int16_t, int16_t, int16_t, int16_t) {}

namespace State {

// Pending: front state machine (the handlers of the five states).
namespace CInitial {
int32_t process(CState*) { return 0; }
void enter(CState*) {}
}  // namespace CInitial

namespace CLiveview {
int32_t process(CState*) { return 0; }
void leave(CState*, CState::EId) {}
}  // namespace CLiveview

namespace CFlashPrep {
int32_t process(CState*) { return 0; }
void flash(CState*, EFlashSeq) {}
}  // namespace CFlashPrep

namespace CFlashMain {
int32_t process(CState*) { return 0; }
}  // namespace CFlashMain

namespace CStop {
int32_t process(CState*) { return 0; }
void leave(CState*, CState::EId) {}
}  // namespace CStop

}  // namespace State

}  // namespace QvAe
