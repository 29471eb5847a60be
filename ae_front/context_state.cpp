// The front context's per-frame services over the state block: ISO, minimum
// EV and lux, flicker detection, the smoothing filters of the per-frame
// flags, the brightness-change test, the video convergence-speed control and
// the capture information.
#include <cstdlib>

#include "ae_core/ae_log.h"
#include "ae_core/apex.h"
#include "ae_core/curve.h"
#include "ae_framework.h"

namespace QvAe {

namespace {

// Frame time of the live-view factors in milliseconds, at least 30.
uint32_t FrameTimeMs(const CState* st) {
  const uint32_t t = Fix::TvToXsec(st->m_values.exposure[CExposure::kLiveview].m_factors.tv, Fix::kMilliSec);
  return t >= 31 ? t : 30;
}

// base x 2^(d / 256) through the exp table.
uint32_t ScaledIso(uint32_t base, int32_t d) {
  return static_cast<uint32_t>((uint64_t{base} * Fix::Pow2Signed(d)) >> 8);
}

bool IsVideo(const SExposureProperty* e) { return e && e->video == 1; }

}  // namespace

// ---- ISO, minimum EV and lux ----

uint32_t CContext::Sv2StdIso(int16_t sv, bool clip) {
  const CState* st = m_pcState;
  const SExposureProperty* e = m_psExposureProperty;
  if (st == nullptr || e == nullptr) return 0;
  if (e->manualIsoFlag != 0)
    sv = e->manualSv;
  else if (st->m_values.flashState > kFlashMainReady)
    sv = st->m_values.exposure[CExposure::kStill].m_flashCondition.sv;
  const int32_t c = int32_t{sv} + e->svOffset;
  // The second base keeps the exponent small at high Sv. The branch looks at sv before svOffset,
  // while the exponent includes it. With offset 0, Sv 1536 gives 100 x 2^(256/256) = 200 and Sv
  // 2816 gives 3200 x 2 = 6400.
  const uint32_t iso = sv < 2561 ? ScaledIso(100, c - 1280) : ScaledIso(3200, c - 2560);
  return clip ? ClipIso(iso) : iso;
}

// Takes the EV of the scene program's first point, the end where GetExposureFactors reports under.
// Subtracting svOffset brings it back from the program's scale to the caller's. Av 512, Tv 1024
// and Sv 1280 with offset 0 give 1536; a missing scene area or property gives 0.
int16_t CContext::GetCurrentScene_MinEv() {
  const CSceneKeeper* k = CSceneKeeper::GetInstance();
  const SExposureProperty* e = m_psExposureProperty;
  if (k == nullptr || k->m_psArea == nullptr || e == nullptr) return 0;
  const auto& p = k->m_psArea->evProgram.m_points[0];
  return static_cast<int16_t>(p.av + p.tv - p.sv - e->svOffset + 1280);
}

uint16_t CContext::GetAverageLuminance() const {
  return m_pcState ? m_pcState->m_metering.AverageLuminance() : 0;
}

uint16_t CContext::GetAverageLuminanceStopState() const {
  return m_pcState ? m_pcState->m_metering.AverageLuminanceStopState() : 0;
}

// The lux EV adds the measured luminance's distance from the base target
// level, except for 13 frames after a reset that armed the hold.
int32_t CContext::ProperEv2Lux(int16_t ev) {
  CState* st = m_pcState;
  if (st == nullptr) return 0;
  SLiveWords& w = st->m_live;
  int32_t l = ev;
  // The counter steps once per call, not by time, so additional calls use up the hold sooner. The
  // 13th call clears the hold but still returns the lux of the plain EV; the luminance term comes
  // back on the next call.
  if (w.exifLuxHold == 0) {
    const int32_t base = m_psMeteringProperty ? m_psMeteringProperty->baseTargetLevel : 0;
    l += GetAverageLuminance() - (base > 0 ? Fix::Log2(static_cast<uint32_t>(base)) : 0);
  } else if (++st->m_luxHoldCounter >= 13) {
    w.exifLuxHold = 0;
    st->m_luxHoldCounter = 0;
  }
  const int16_t lux = static_cast<int16_t>(Curve::Clamp(l, INT16_MIN, INT16_MAX));
  if (SAeDebugInfo* d = CurrentDebugInfo()) d->exifLuxEv = lux;
  return static_cast<int32_t>(Fix::ReCalProperEvToPseudoLux(lux));
}

// Returns the pseudo lux; the ISO and exposure time only reach the debug record. Each call that
// gets past the null checks also advances an armed hold in ProperEv2Lux. Flash Sv is not
// considered here, unlike in Sv2StdIso.
int32_t CContext::CalcuationExifExpTimeIso(const SExposureFactors* f) {
  const SExposureProperty* e = m_psExposureProperty;
  if (m_pcState == nullptr || e == nullptr || f == nullptr) return 0;
  const int16_t sv = e->manualIsoFlag != 0 ? e->manualSv : f->sv;
  const uint32_t iso = ClipIso(ScaledIso(100, sv + e->svOffset - 1280));
  const int32_t lux = ProperEv2Lux(f->ev);
  if (SAeDebugInfo* d = CurrentDebugInfo()) {
    d->pseudoLux = lux;
    d->exifBv = f->properEv;
    d->exifTv = f->tv;
    d->exifIso = static_cast<int16_t>(iso);
    d->exifExposureTime = static_cast<int32_t>(Fix::ExifTimeDenominator(f->tv));
  }
  return lux;
}

// ---- Flicker detection ----

int32_t CContext::UpdateFlickerDetection(uint16_t kind, uint32_t source, int16_t frequency) {
  static int32_t s_previous = 0;
  CState* st = m_pcState;
  if (st == nullptr) return 0;
  int32_t* w = st->m_values.flicker;
  int32_t result;
  if (frequency == 120) {
    w[0] = w[1] = 2;
    result = 2;
  } else if (frequency == 100) {
    w[0] = w[1] = 1;
    result = 1;
  } else {
    // Without a 100 or 120 reading, w[0] drops to 0 while w[1] keeps the last definite answer and
    // decides. Only while w[1] is still 0 does kind choose: 5 gives 2, anything else gives 1.
    w[0] = 0;
    result = w[1] == 2 ? 2 : (w[1] != 0 ? 1 : (kind == 5 ? 2 : 1));
  }
  // The previous result stands here, though the flicker words above have already taken the new
  // reading. s_previous is static, so all contexts share it, and it is 0 before the first call.
  if (GetExposureDiagram() == 3 && st->m_values.returnedEv < 1024) result = s_previous;
  s_previous = result;
  if (SAeDebugInfo* d = CurrentDebugInfo()) {
    d->flickerDetection[0] = static_cast<int16_t>(kind == 4 ? 1 : (kind == 5 ? 2 : 0));
    d->flickerDetection[1] = frequency;
    d->flickerDetection[2] = static_cast<int16_t>(source == 2 ? 1 : (source == 1 ? 2 : 0));
    d->flickerDetectionExtra = static_cast<int16_t>(m_psExposureProperty ? m_psExposureProperty->rtHdrFastAe : 0);
  }
  return result;
}

// ---- Smoothing filters ----

bool CContext::applyFaceDetSmoothFilter() {
  CState* st = m_pcState;
  const CParamKeeper* pk = CParamKeeper::GetInstance();
  const SAeEntry* e = pk ? pk->GetAeEntry() : nullptr;
  if (st == nullptr || e == nullptr) return false;
  auto& ring = st->m_rings.face;
  ring.Push(e->face1.valid != 0);
  // Sum counts frames with a face, so a Length of 30 would need 17. Each call pushes one entry, so
  // a second call in the same frame would weigh that frame twice.
  const bool on = ring.Sum() >= ring.Length() - 13;
  if (SAeDebugInfo* d = CurrentDebugInfo()) d->faceDetectedSmoothed = on;
  return on;
}

bool CContext::applyFaceDetSmoothFilter_DxO() {
  CState* st = m_pcState;
  if (st == nullptr) return false;
  auto& ring = st->m_rings.faceDxo;
  // Clearing comes before the push, so this frame becomes the first entry after a reset and older
  // frames carry no weight.
  if (IsVideo(m_psExposureProperty) && st->m_live.smoothingReset == 1) ring.Clear();
  ring.Push(st->m_values.faceLuminance > 32);
  const bool on = ring.Sum() >= ring.Length() - 68;
  if (SAeDebugInfo* d = CurrentDebugInfo()) d->faceDetectedSmoothed = on;
  return on;
}

bool CContext::applyGyroStatusSmoothFilter() {
  CState* st = m_pcState;
  const CParamKeeper* pk = CParamKeeper::GetInstance();
  const SAeEntry* e = pk ? pk->GetAeEntry() : nullptr;
  if (st == nullptr || e == nullptr) return false;
  if (SAeDebugInfo* d = CurrentDebugInfo()) d->gyroStatus = static_cast<int16_t>(e->gyroStatus);
  auto& ring = st->m_rings.gyro;
  ring.Push(e->gyroStatus == 0 || e->gyroStatus == 2);
  return ring.Sum() >= ring.Length() - 14;
}

// Settled when the face luminance and the gyro were steady long enough under
// a wide window, else when enough frames converged with a face.
bool CContext::applyAeSettleSmoothFilter() {
  CState* st = m_pcState;
  if (st == nullptr) return false;
  SStateRings& r = st->m_rings;
  if (IsVideo(m_psExposureProperty) && st->m_live.smoothingReset == 1) r.aeSettle.Clear();
  r.aeSettle.Push(st->m_values.exposure[CExposure::kLiveview].m_factors.converged != 0);
  // The faceDxo and gyro rings are only read here, so their own filters must run first for this
  // frame to count. This route needs 7 face entries and 8 steady gyro entries and ignores
  // convergence; the push above still happens, so the convergence ring has no gaps.
  if (r.faceDxo.Sum() > 6 && r.gyro.Sum() >= 8 && st->m_live.windowWord >= 381) return true;
  return r.aeSettle.Sum() >= r.aeSettle.Length() - 7 && r.face.Sum() >= r.face.Length() - 13;
}

// ---- Brightness change ----

bool CContext::CalcBvChanged() {
  static constexpr Curve::SPoint kDeltaLimit[] = {{2380, 25}, {2560, 25}, {2816, 25}, {2892, 20}};
  static constexpr Curve::SPoint kSumLimit[] = {{2380, 51}, {2560, 51}, {2816, 46}, {2892, 38}};
  static constexpr Curve::SPoint kTouchLimit[] = {{256, 256},  {512, 179},  {1024, 102},
                                                  {1280, 81}, {2944, 81}, {3020, 51}};
  static int32_t s_previousB = 0;
  CState* st = m_pcState;
  if (st == nullptr) return false;
  SLiveWords& w = st->m_live;
  const SStateValues& v = st->m_values;
  const bool live = st->m_eId == CState::kLiveview;
  const int32_t c = GetAverageLuminance();
  const int32_t d = GetAverageLuminanceStopState();
  const int32_t m = live ? c : d;
  // A touch stores the current level, so touchSum - c - touchOffsetEv below is the level at the
  // touch minus the level now, while the offset is unchanged. After a touch at 1280 the limit is
  // 81, so a shift of 82 counts.
  if (live && v.touchAeResult) {
    w.touchReference = static_cast<int16_t>(m);
    w.touchSum = static_cast<int16_t>(w.touchOffsetEv + m);
  }
  const int32_t e = Curve::Interpolate(m, kDeltaLimit);
  const int32_t f = Curve::Interpolate(m, kSumLimit);
  bool touch = false;
  int32_t b;
  if (live) {
    const int32_t h = Curve::Interpolate(w.touchReference, kTouchLimit);
    touch = std::abs(w.touchSum - c - w.touchOffsetEv) > h && v.touchAeResult2;
    b = v.rawEv;
  } else {
    b = v.rawEv + d - c;
  }
  const int32_t delta = b - s_previousB;
  s_previousB = b;
  st->m_rings.bvChangedDeltas.Push(static_cast<int16_t>(delta));
  const int32_t sum = st->m_rings.bvChangedDeltas.Sum();
  // At level 2560 a single step of 26 sets the flag, and so do steps of 11 that add up to 55 in
  // the ring, past the sum limit of 51. One set flag keeps the result true until it leaves the
  // flag ring.
  st->m_rings.bvChangedFlags.Push(std::abs(delta) > e || touch || std::abs(sum) > f);
  return st->m_rings.bvChangedFlags.Sum() > 0;
}

// ---- Video convergence speed ----

int16_t CContext::ConvSpeedCtrlSelectFaceDeltaEv(const SAeEntry* entry, int16_t dEv, const SSubjectInfo* face0,
                                                 const SSubjectInfo* face1) {
  CState* st = m_pcState;
  const SControlProperty* ctl = m_psControlProperty;
  if (st == nullptr || ctl == nullptr || entry == nullptr) return dEv;
  SLiveWords& w = st->m_live;
  // A changed compensation zeroes the counter, which makes ConvSpeedCtrlChangeConvSpeed leave slow
  // mode if it runs next.
  if (ctl->evCompensation != w.convLastEvCompensation) w.convCounter = 0;
  w.convLastEvCompensation = ctl->evCompensation;
  if (!IsVideo(m_psExposureProperty)) {
    w.convMode = 0;
    w.convTimer = 0;
    w.convCounter = 0;
    st->m_rings.faceDeltaEv.Clear();
    return dEv;
  }
  const int32_t t = static_cast<int32_t>(FrameTimeMs(st));
  if (entry->face1.valid == 1) {
    auto& ring = st->m_rings.faceDeltaEv;
    ring.Push(dEv);
    const int32_t n = ring.Length();
    w.convMeanFaceDeltaEv = static_cast<int16_t>(n ? ring.Sum() / n : 0);
    if (face0) w.convFaces[0] = *face0;
    if (face1) w.convFaces[1] = *face1;
    w.convTimer += t;
    // With 30 ms frames the timer reaches 330 on the 11th face frame and jumps to 4000, then
    // climbs to 5000. After the face is lost it counts down, and the mean delta stands in while it
    // is above 4000, about one second from the cap.
    if (w.convTimer >= 301 && w.convTimer < 4000) w.convTimer = 4000;
    if (w.convTimer > 5000) w.convTimer = 5000;
  } else {
    w.convTimer -= t;
    if (w.convTimer > 4000) dEv = w.convMeanFaceDeltaEv;
    if (w.convTimer < 0) w.convTimer = 0;
  }
  if (w.convMode == 0) {
    // In normal mode a delta needs 50 ms on the timer, so at 30 ms per frame the first face frame
    // yields 0 and the second passes.
    if (w.convTimer < 50) dEv = 0;
  } else if (w.convMode != 1) {
    dEv = 0;
  }
  return dEv;
}

// Slow convergence while a face has held long and the error stays small;
// each mode change refills the video ring at the new EV and logs the mode.
void CContext::ConvSpeedCtrlChangeConvSpeed(SControlProperty* control, int16_t ev, int16_t targetEv) {
  CState* st = m_pcState;
  if (st == nullptr || control == nullptr) return;
  SLiveWords& w = st->m_live;
  const int32_t old = w.convMode;
  const bool small = std::abs(w.liveDeltaEv) <= 127;
  int32_t next;
  if (old == 1) {
    // A large error alone does not end slow mode. It ends when the timer has run down to 0 with a
    // small error, or when the counter is 0 after a compensation change.
    if (w.convTimer != 0 || !small) {
      next = w.convCounter != 0 ? 1 : 0;
      if (next == 0) w.convMode = 0;
    } else {
      w.convMode = 0;
      w.convTimer = 0;
      next = 0;
    }
  } else if (old != 0) {
    next = old;
  } else if (w.convCounter >= 31 && w.convTimer >= 301 && small) {
    w.convMode = next = 1;
  } else {
    next = 0;
  }
  // Counting after the decision lets that zero be seen once; incrementing first would hide it.
  ++w.convCounter;
  if (st->m_values.clientAppId == 200 && IsVideo(m_psExposureProperty)) w.convMode = next = 0;
  if (next == old) return;
  st->m_main.video.Fill(ev);
  if (next == 0) {
    control->videoSpeed = 160;
    QVAE_LOG("CONV_SPEED :: Normal PEv-TarEv=%2.3f \n", std::abs(targetEv - ev) / 256.0);
  } else {
    control->videoSpeed = 64;
    QVAE_LOG("CONV_SPEED :: Slow \n");
  }
}

// ---- Capture information ----

void CContext::UpdateCaptureInfo() {
  CState* st = m_pcState;
  if (st == nullptr) return;
  SStateValues& v = st->m_values;
  uint32_t* t = v.captureTimer;
  const int16_t e = v.returnedEv;
  const uint32_t dt = FrameTimeMs(st);
  const SExposureProperty* x = m_psExposureProperty;
  // These cases start all timers as expired, so the capture code becomes 0 and any pending intent
  // is dropped.
  if ((x && x->rtHdrFastAe == 0) || v.sdkAppInfo == 1 || v.clientAppId == 3) {
    t[0] = t[1] = 5001 + dt;
    t[2] = 7001 + dt;
  } else {
    switch (v.captureIntent) {
      case 3: case 105: case 106: case 119:
        t[0] = 5001, t[1] = 5001, t[2] = 0, v.captureEv = e;
        break;
      case 108:
        t[0] = 0, t[1] = 5001, t[2] = 7001, v.captureEv = e;
        break;
      case 109:
        t[0] = 5001, t[1] = 0, t[2] = 7001, v.captureEv = e;
        break;
      default:
        for (int i = 0; i < 3; ++i) t[i] += dt;
    }
  }
  // A move of 129, just over half an EV, since the last capture expires the first two timers but
  // not the third. An intent handled in this frame has just set captureEv to e, so it cannot
  // expire at once.
  const bool moved = std::abs(e - v.captureEv) >= 129;
  for (int i = 0; i < 2; ++i)
    if (t[i] > 5000 || moved) t[i] = 5001;
  if (t[2] > 7001) t[2] = 7001;
  // The intent is used up here, so later frames fall to the default case and only add frame time
  // until another intent arrives.
  v.captureIntent = 0;
  v.captureInfo = t[0] < 5000 ? 3 : (t[1] < 5000 ? 2 : 0);
  if (SAeDebugInfo* d = CurrentDebugInfo()) d->captureInfoCode = static_cast<int16_t>(v.captureInfo);
}

}  // namespace QvAe
