// Capture flags of the front live-view factors: need flash, the low-light
// capture code with the super-night count, need HDR, AFD converged and the
// scene-detection code. The decisions keep one hysteresis byte each for the
// life of the library.
#include "exposure_access.h"

namespace QvAe {

using namespace Exp;

namespace {

// One copy serves every CExposure object, so a call on one of them moves the hysteresis for the
// others. It starts at zero, so the first test of each flag uses its on-threshold.
SCaptureFlagBytes s_flags{};

// Flash scalars of the thresholds (built-in values in the comments).
enum : int {
  kNeedFlashOn = 5,      // 336
  kNeedFlashOff = 6,     // 405
  kLowSceneOn = 13,      // 256, diagram 32 and the auto-flash flag
  kLowSceneOff = 14,     // 325
  kNightDiagramOn = 27,  // 1472, super night in diagram 54
  kNightDiagramOff = 28, // 1541
  kLowLightOn = 29,      // 1104
  kLowLightOff = 30,     // 1173
};

// Super-night pair for diagrams other than 54, fixed here instead of being read through
// FlashScalar.
constexpr int32_t kNightOn = 435, kNightOff = 504;

// P below the on-threshold, or below the off-threshold while the flag is set.
bool Below(int32_t p, bool set, int32_t on, int32_t off) { return p < (set ? off : on); }

struct SInputs {
  int32_t p, s, l, m, f, d;
};

// With no scene or exposure property the limit l and the flash mode m read as 0, so a missing
// property behaves like flash mode 0.
SInputs Inputs(const SExposureFactors& x) {
  const SExposureProperty* e = Api::ExposureProp();
  const SAeSceneArea* a = Scene();
  return {x.properEv, x.sv, a ? a->evProgram.m_tableHeader.params[5] : 0, e ? e->flashMode : 0, FlashState(),
          Diagram()};
}

bool ManualIso() {
  const SExposureProperty* e = Api::ExposureProp();
  return e && e->manualIsoFlag == 1;
}

const SExposureWords* Words() {
  const SStateValues* v = Api::Values();
  return v ? &v->exposureWords : nullptr;
}

const SLiveWords* LiveWords() {
  const CState* st = Api::StateOf();
  return st ? &st->m_live : nullptr;
}

}  // namespace

// Both threshold pairs drive the same byte, so a flag set under diagram 32 carries over when the
// diagram changes. With the built-in 336 and 405, P at 350 leaves a clear flag clear and a set
// flag set; it clears once P reaches 405.
bool CExposure::calcIsNeedFlash() {
  const SInputs in = Inputs(m_factors);
  const bool d32 = in.d == 32;
  const bool d = Below(in.p, s_flags.needFlash, FlashScalar(d32 ? kLowSceneOn : kNeedFlashOn),
                       FlashScalar(d32 ? kLowSceneOff : kNeedFlashOff));
  s_flags.needFlash = d;
  return d;
}

void CExposure::updateIsNeedFlash() {
  // Evaluated before the mode is looked at, so the hysteresis byte follows P even while the mode
  // alone fixes the result.
  const bool d = calcIsNeedFlash();
  const int32_t m = Inputs(m_factors).m;
  CState* st = Api::StateOf();
  if (m == 0) {
    m_factors.needFlash = 0;
  } else if (m == 2) {
    if (st == nullptr) return;
    CFrameBuffer<bool, 5>& ring = st->m_rings.needFlashRing;
    ring.Push(d);
    // One false decision still in the ring is enough to hold needFlash at 0.
    bool all = true;
    for (bool x : ring.m_items) all = all && x;
    m_factors.needFlash = all ? 1 : 0;
  } else {
    m_factors.needFlash = 1;
  }
}

// The count and the code use the flags as the previous call left them. The flags are moved only
// afterwards, from the live factors, so a flag change reaches the code one call later.
void CExposure::updateIsNeedLls(const CExposure& live) {
  const SExposureWords* w = Words();
  SExposureFactors& f = m_factors;
  f.multiFrameNightCount = s_flags.superNight ? (w && w->nightSaturated ? 14 : 12) : 0;
  const eLlsMeta code = calcIsNeedLlsFlag(s_flags.autoFlash, s_flags.superNight, 0, s_flags.lowLight);
  const SInputs in = Inputs(live.m_factors);
  // Both branches move the same byte with different thresholds: P at 1000 sets it in diagram 54
  // (built-in 1472) but clears it in the others, where 504 is the off-threshold.
  if (in.d == 54) {
    s_flags.superNight =
        Below(in.p, s_flags.superNight, FlashScalar(kNightDiagramOn), FlashScalar(kNightDiagramOff));
  } else {
    s_flags.superNight = Below(in.p, s_flags.superNight, kNightOn, kNightOff);
  }
  // In other diagrams, and under manual ISO, the flag keeps its last value instead of being
  // cleared.
  if (in.d == 32 && !ManualIso())
    s_flags.autoFlash = Below(in.p, s_flags.autoFlash, FlashScalar(kLowSceneOn), FlashScalar(kLowSceneOff));
  s_flags.lowLight = Below(in.p, s_flags.lowLight, FlashScalar(kLowLightOn), FlashScalar(kLowLightOff));
  // In flash mode 2 this step reads needFlash, so updateIsNeedFlash has to run first for the code
  // to match the current decision.
  f.lowLightMode = calcIsNeedLlsForFlash(code);
}

// Within a diagram the first matching test wins, so the order of the returns is their priority.
// Nothing is stored here: the hysteresis flags come in as arguments and are moved by
// updateIsNeedLls.
CExposure::eLlsMeta CExposure::calcIsNeedLlsFlag(bool autoFlash, bool superNight, int32_t, bool lowLight) const {
  auto code = [](int32_t c) { return static_cast<eLlsMeta>(c); };
  const SInputs in = Inputs(m_factors);
  const SStateValues* v = Api::Values();
  const SExposureWords* w = Words();
  const SExposureProperty* e = Api::ExposureProp();
  const SAeEntry* entry = Entry();
  if (v == nullptr || w == nullptr || e == nullptr) return code(0);
  const int32_t a = FlashScalar(autoFlash ? kLowSceneOff : kLowSceneOn);
  const bool mf = w->mfHdrOn != 0, ll = w->llHdrOn != 0;
  const bool sAbove = in.s > in.l;
  const int32_t app = v->clientAppId, appMode = v->clientAppValue;
  switch (in.d) {
    case 0:
    case 41: {
      if (e->exposureMode != 0 || ManualIso()) return code(0);
      const bool client = app == 2 || app == 3 || app == 4 || app == 100 || app == 101;
      if (!client && v->sdkAppInfo != 1) return code(0);
      if (appMode == 4) return code(0);
      if (appMode != 3 && in.f == 0 && (mf || ll)) return code(sAbove ? 355 : 387);
      if (appMode == 2) return code(0);
      if (in.f != 0 || !sAbove) return code(0);
      // Ids 2 and 3 give 340 and id 4 gives 135 on both paths; ids 100 and 101 give 340 with
      // sdkAppInfo 1 and 135 without.
      if (v->sdkAppInfo == 1) return code(app == 4 ? 135 : 340);
      return code(app == 2 || app == 3 ? 340 : 135);
    }
    case 32:
    case 54: {
      const bool d32 = in.d == 32, d54 = in.d == 54;
      if (d32 && in.f != 0 && in.m != 0) return code(2);
      if (d32 && in.m != 0 && in.p < a) return code(2);
      if (d54 && v->superNightEnable == 1 && superNight) return code(entry && entry->gyroStatus == 1 ? 176 : 192);
      if (d32 && v->superNightEnable == 1 && in.m == 0 && v->highResCaptureMode == 0 && superNight)
        return code(176);
      // From here on diagram 54 ignores llHdrOn, while in diagram 32 it wins over mfHdrOn in the
      // tests after this block.
      if (v->highResCaptureMode == 1) {
        if (in.s < 1280) return code(mf || (!d54 && ll) ? 323 : 307);
        return code(sAbove ? 135 : 133);
      }
      if (ll && !d54) return code(sAbove ? 167 : 165);
      if (mf) return code(sAbove ? 103 : 101);
      return code(sAbove ? 135 : 133);
    }
    case 53:
      if (in.f != 0 || in.m == 1) return code(2);
      if (in.m != 0 && in.p < a) return code(2);
      if (mf) return code(66);
      if (Below(in.p, lowLight, FlashScalar(kLowLightOn), FlashScalar(kLowLightOff))) return code(35);
      return code(0);
    default: return code(0);
  }
}

// With flash mode 0 a code 2 cannot pass in these diagrams: it becomes 0 in 0 and 41, and 52 in 32
// and 34. Modes other than 0 and 2 force it.
CExposure::eLlsMeta CExposure::calcIsNeedLlsForFlash(eLlsMeta code) const {
  const SInputs in = Inputs(m_factors);
  const eLlsMeta flash = static_cast<eLlsMeta>(2);
  const bool d0 = in.d == 0 || in.d == 41, d32 = in.d == 32 || in.d == 34;
  if (!d0 && !d32) return code;
  if (in.m == 2) return m_factors.needFlash == 1 || in.f != 0 ? flash : code;
  if (in.m != 0) return flash;
  if (d0) return code == 2 ? static_cast<eLlsMeta>(0) : code;
  return code == 2 || code == 211 ? static_cast<eLlsMeta>(52) : code;
}

// Reads lowLightMode and needFlash, so both have to be updated before this runs. The real-time HDR
// branch sets the flag directly and pushes nothing into the smoothing ring.
void CExposure::updateIsNeedHdr() {
  const SMeteringProperty* mp = Api::MeteringProp();
  const SExposureWords* w = Words();
  const SLiveWords* lw = LiveWords();
  if (mp == nullptr || w == nullptr || lw == nullptr) return;
  SExposureFactors& f = m_factors;
  const SInputs in = Inputs(f);
  if (mp->rtHdrThisFrame == 1) {
    f.needHdr = 1;
  } else if (mp->hdrAutoThisFrame != 0) {
    if (in.d == 1 || in.d == 3) {
      // The state has to fall below -128 to set the flag and come back to -76 to clear it; P of
      // 1023 or less clears it at once.
      const bool d = lw->hdrAutoState[0] < (s_flags.hdrAuto ? -76 : -128) && in.p > 1023;
      s_flags.hdrAuto = d;
      f.needHdr = d;
    } else {
      // Bits 4 to 11 of the code select HDR: 101 and 103 give 6, 165 and 167 give 10, 323 gives
      // 20, while 307 gives 19 and stays without HDR.
      const int32_t c = (f.lowLightMode >> 4) & 0xFF;
      f.needHdr = in.f == 0 && (c == 6 || c == 9 || c == 10 || c == 20) ? 1 : 0;
    }
    applyIsNeedHdrSmoothFilter(&f);
  } else {
    f.needHdr = w->backlitIndication;
    applyIsNeedHdrSmoothFilter(&f);
    const SControlProperty* cp = Api::ControlProp();
    const SAeDebugInfo* dbg = Api::Debug();
    // Tested after the filter, so the ring keeps collecting decisions while the result is held at
    // 0.
    if ((cp && cp->evCompensation != 0) || (dbg && dbg->hdrHoldWord != 0)) {
      f.needHdr = 0;
    } else if (f.needHdr == 1) {
      // Written after the filter, which counts only the value 1 as a yes.
      f.needHdr = 101;
    }
  }
  // Flash wins over every branch above, real-time HDR included.
  if (f.needFlash != 0) f.needHdr = 0;
}

void CExposure::applyIsNeedHdrSmoothFilter(SExposureFactors* f) {
  CState* st = Api::StateOf();
  if (f == nullptr || st == nullptr) return;
  CFrameBuffer<uint32_t, 10>& ring = st->m_rings.hdrDecisionRing;
  ring.Push(f->needHdr == 1 ? 1 : 0);
  int32_t n = 0;
  for (uint32_t x : ring.m_items) n += x == 1;
  // Turning on takes ten yes entries, turning off takes none left: with 4 of 10 the previous
  // result stays.
  s_flags.smoothedNeedHdr = n == 10 || (n > 0 && s_flags.smoothedNeedHdr);
  // Emptying the ring as well as the byte means ten new yes entries are needed before the result
  // can be 1 again.
  if (f->lowLightMode == 1) {
    ring.Fill(0);
    s_flags.smoothedNeedHdr = 0;
  }
  f->needHdr = s_flags.smoothedNeedHdr;
}

void CExposure::updateAfdConverged() {
  const SAeSceneArea* a = Scene();
  const SExposureProperty* e = Api::ExposureProp();
  const SLiveWords* lw = LiveWords();
  if (a == nullptr || e == nullptr || lw == nullptr) return;
  const SEvpPoint& first = a->evProgram.m_points[0];
  const int32_t e0 = int32_t{first.av} + first.tv - first.sv - e->svOffset + 1280;
  SExposureFactors& f = m_factors;
  const SMeteringProperty* mp = Api::MeteringProp();
  f.afdConverged = mp && mp->rtHdrThisFrame == 1 ? lw->shortConverged : f.converged;
  // An EV no more than 1 above the program's first point counts as converged, whatever the flag
  // copied above says.
  if (f.ev < e0 + 2) f.afdConverged = 1;
}

void CExposure::updateIsSceneDetectionInfo() {
  const SAeEntry* entry = Entry();
  const int32_t info = entry ? entry->sceneDetectionInfo : 0;
  SExposureFactors& f = m_factors;
  const SInputs in = Inputs(f);
  const int32_t lls = f.lowLightMode;
  int32_t code = info;
  // Codes 211 and 2 keep the entry's own scene code.
  if (lls != 211 && lls != 2) {
    if (in.d == 32) {
      // With flash mode 0 and code 176, P at -129 gives 10011 and P at -128 gives 10010; with code
      // 133, P up to 434 gives 10003 and 435 leaves the entry's code.
      if (in.p <= -129 && in.m == 0) {
        code = lls == 176 ? 10011 : 10003;
      } else if (lls == 176 && in.m == 0) {
        code = 10010;
      } else if (in.m == 0 && in.p <= 434) {
        code = 10003;
      }
    } else if (in.d == 54 && (lls == 176 || lls == 192)) {
      code = 10003;
    }
  }
  f.sceneDetection = code;
  // Despite its name, this debug field receives the scene-detection code.
  if (SAeDebugInfo* d = Api::Debug()) d->faceDetectedSmoothed = static_cast<int16_t>(code);
}

}  // namespace QvAe
