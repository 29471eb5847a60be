// The front context's exposure factors by value type and the resets of the
// EV frame-buffer sets.
#include <initializer_list>

#include "ae_core/apex.h"
#include "ae_framework.h"
#include "frame_buffers.h"
#include "qvae_api.h"

namespace QvAe {

namespace {

// Derives the Bv fields from the proper EVs by taking off the 1280 offset, so a proper EV of 2000
// gives a bv of 720. The ev field is left as it was.
void SetEvs(CExposure& x, int16_t target, int16_t proper, int16_t wbProper) {
  x.m_factors.targetEv = target;
  x.m_factors.properEv = proper;
  x.m_factors.bv = static_cast<int16_t>(proper - 1280);
  x.m_factors.wbBv = static_cast<int16_t>(wbProper - 1280);
}

// A main object and the live short and long objects at the EVs the live-view,
// short and long paths held when the flash sequence began.
void SetFlashTimeEvs(CState* st, CExposure& main) {
  SStateValues& v = st->m_values;
  const SLiveWords& w = st->m_live;
  // Only the targets come from this array, in the order main, short, long; the proper EVs are the
  // current words. The live short and long objects are overwritten, so their live-view EVs are
  // gone until the next live-view calculation sets them again.
  const int16_t* e = w.flashTimeEv;
  SetEvs(v.exposure[CExposure::kShortLiveview], e[1], w.shortProperEv, w.wbProperEv);
  SetEvs(v.exposure[CExposure::kLongLiveview], e[2], w.longProperEv, w.wbProperEv);
  SetEvs(main, e[0], v.rawEv, w.wbProperEv);
}

bool RtHdrThisFrame(const SMeteringProperty* m) { return m && m->rtHdrThisFrame == 1; }
// Reads the metering property's word. The live words have an hdrAutoState of their own, and
// ResetFrameBuffer uses both.
bool HdrAutoOn(const SMeteringProperty* m) { return m && m->hdrAutoState[0] != 0; }

// Av + Tv - Sv + 1280 of the first point of the loaded EV program.
int16_t FirstPointEv() {
  const CSceneKeeper* k = CSceneKeeper::GetInstance();
  // Without a loaded scene area the limit becomes 0.
  if (k == nullptr || k->m_psArea == nullptr) return 0;
  const SEvpPoint& p = k->m_psArea->evProgram.m_points[0];
  return static_cast<int16_t>(p.av + p.tv - p.sv + 1280);
}

// The plain and the video buffers take the same pair, so both restart from one level.
void ResetSet(SFrameBuffers* set, int16_t ev, int16_t lv) {
  FrameBuffer::ResetBuffer(set, ev, lv);
  FrameBuffer::ResetVideoBuffer(set, ev, lv);
}

}  // namespace

int16_t CContext::EvCompensation() const { return m_psControlProperty ? m_psControlProperty->evCompensation : 0; }

// Computes the factors for the requested type and returns a pointer into the state block. Types
// outside 0 to 5 give null, yet the EXIF step at the end still runs for them.
SExposureFactors* CContext::GetExpFactor(int32_t type) {
  CState* st = m_pcState;
  if (st == nullptr) return nullptr;
  SExposureFactors* f = nullptr;
  switch (type) {
    case 0:
      f = CalcLiveviewExposureFactors();
      if (SAeDebugInfo* d = CurrentDebugInfo(); d && f) {
        d->liveNeedHdr = static_cast<int16_t>(f->needHdr);
        d->liveFlashMode = static_cast<int16_t>(st->m_values.flashMode);
      }
      break;
    case 1: case 2: case 3:
      f = CalcStillExposureFactors(type);
      break;
    case 4:
      f = CalcPreFlashExposureFactors();
      break;
    case 5:
      f = CalcNoFlashExposureFactors(5);
      break;
    default:
      break;
  }
  // The EXIF figures come from the still objects whatever type was asked for, so the still
  // calculation runs here too, for types 1 to 3 a second time.
  CalcuationExifExpTimeIso(CalcStillExposureFactors(type));
  return f;
}

// The short-to-long gap is limited to flash scalars 33 + 35; the gap the
// host sees is one frame old.
SExposureFactors* CContext::CalcLiveviewExposureFactors() {
  // The state block must exist here; GetExpFactor tests it before calling.
  CState* st = m_pcState;
  SStateValues& v = st->m_values;
  SLiveWords& w = st->m_live;
  CExposure* x = v.exposure;
  SetEvs(x[CExposure::kShortLiveview], w.shortTargetEv, w.shortProperEv, w.wbProperEv);
  SetEvs(x[CExposure::kLongLiveview], w.longTargetEv, w.longProperEv, w.wbProperEv);
  SetEvs(x[CExposure::kLiveview], v.returnedEv, v.rawEv, w.wbProperEv);
  const int32_t limit = MaxShortLongGap();
  int32_t gap = w.shortGapRef - w.longGapRef;
  // With references 2000 and 1300 and a limit of 600, longGapRef is raised to 1400 and the gap
  // becomes 600. Negative gaps pass unchanged, and the targets already given to the objects are
  // not moved.
  if (gap > limit) {
    w.longGapRef = static_cast<int16_t>(w.shortGapRef - limit);
    gap = limit;
  }
  SFrameBuffers& a = st->m_main;
  // The three rings hold the gap, the short target and the long target and are pushed together, so
  // their entries belong to the same call. Each call adds one entry, so an extra call within a
  // frame would shorten the delay.
  a.rtHdr[0].Push(static_cast<int16_t>(gap));
  a.rtHdr[1].Push(w.shortTargetEv);
  a.rtHdr[2].Push(w.longTargetEv);
  w.liveGapDelayed = InForce(a.rtHdr[0]);
  if (SAeDebugInfo* d = CurrentDebugInfo()) d->factorsEvGap = w.liveGapDelayed;
  return x[CExposure::kLiveview].CalcRtHdrLiveviewExposureFactors(&x[CExposure::kShortLiveview],
                                                                  &x[CExposure::kLongLiveview]);
}

// As the live view on the still objects; under diagram 54 every target is
// its proper EV less the compensation.
SExposureFactors* CContext::CalcStillExposureFactors(int32_t type) {
  CState* st = m_pcState;
  if (st == nullptr) return nullptr;
  SStateValues& v = st->m_values;
  SLiveWords& w = st->m_live;
  CExposure* x = v.exposure;
  const int16_t c = EvCompensation();
  const bool d54 = GetExposureDiagram() == 54;
  // Under diagram 54 a proper EV of 1500 with a compensation of 100 gives a target of 1400, and
  // the stored target is ignored.
  auto target = [&](int16_t t, int16_t p) { return d54 ? static_cast<int16_t>(p - c) : t; };
  SetEvs(x[CExposure::kShortStill], target(w.shortTargetEv, w.shortProperEv), w.shortProperEv, w.wbProperEv);
  SetEvs(x[CExposure::kLongStill], target(w.longTargetEv, w.longProperEv), w.longProperEv, w.wbProperEv);
  SetEvs(x[CExposure::kStill], target(v.returnedEv, v.rawEv), v.rawEv, w.wbProperEv);
  const int32_t limit = MaxShortLongGap();
  int32_t gap = w.shortGapRef - w.longGapRef;
  // Unlike the live view, this neither writes longGapRef back nor pushes a ring, so repeated still
  // calculations leave the live gap history alone.
  if (gap > limit) gap = limit;
  w.stillGapDelayed = static_cast<int16_t>(gap);
  return x[CExposure::kStill].CalcRtHdrStillExposureFactors(&x[CExposure::kShortStill], &x[CExposure::kLongStill],
                                                            type);
}

// The pre-flash object over the flash-time EVs, with the live short and long
// objects.
SExposureFactors* CContext::CalcPreFlashExposureFactors() {
  CState* st = m_pcState;
  if (st == nullptr) return nullptr;
  CExposure* x = st->m_values.exposure;
  SetFlashTimeEvs(st, x[CExposure::kPreFlash]);
  return x[CExposure::kPreFlash].CalcRtHdrLiveviewExposureFactors(&x[CExposure::kShortLiveview],
                                                                  &x[CExposure::kLongLiveview]);
}

// In flash state 1 the no-flash objects are computed from the flash-time EVs.
SExposureFactors* CContext::CalcNoFlashExposureFactors(int32_t type) {
  CState* st = m_pcState;
  if (st == nullptr) return nullptr;
  SStateValues& v = st->m_values;
  CExposure* x = v.exposure;
  // In other flash states nothing is recomputed and the factors from the last calculation are
  // returned.
  if (v.flashState == kFlashNoFlashLatched) {
    const SLiveWords& w = st->m_live;
    const int16_t* e = w.flashTimeEv;
    SetFlashTimeEvs(st, x[CExposure::kNoFlash]);
    x[CExposure::kNoFlash].CalcRtHdrLiveviewExposureFactors(&x[CExposure::kShortLiveview],
                                                            &x[CExposure::kLongLiveview]);
    // The still variant takes the same EVs as the no-flash object and reuses the short and long
    // objects that SetFlashTimeEvs filled, so it has to follow that call.
    SetEvs(x[CExposure::kNoFlashStill], e[0], v.rawEv, w.wbProperEv);
    x[CExposure::kNoFlashStill].CalcRtHdrStillExposureFactors(&x[CExposure::kShortLiveview],
                                                              &x[CExposure::kLongLiveview], type);
  }
  return &x[CExposure::kNoFlash].m_factors;
}

// The debug objects over the EVs in force: the targets, or the proper EVs
// less the compensation under diagram 54 and with super night enabled. The
// main object carries the live view's need-flash and converged words.
SExposureFactors* CContext::GetDebugExposureFactors(int32_t type) {
  CState* st = m_pcState;
  if (st == nullptr || type < 0 || type > 5) return nullptr;
  SStateValues& v = st->m_values;
  const SLiveWords& w = st->m_live;
  // These objects are separate from the live and still ones, so asking for debug factors does not
  // overwrite the EVs of either.
  CExposure* x = v.debugExposure;
  const int16_t c = EvCompensation();
  const bool proper = GetExposureDiagram() == 54 || v.superNightEnable == 1;
  auto target = [&](int16_t t, int16_t p) { return proper ? static_cast<int16_t>(p - c) : t; };
  SetEvs(x[0], target(v.returnedEv, v.rawEv), v.rawEv, w.wbProperEv);
  SetEvs(x[1], target(w.shortTargetEv, w.shortProperEv), w.shortProperEv, w.wbProperEv);
  SetEvs(x[2], target(w.longTargetEv, w.longProperEv), w.longProperEv, w.wbProperEv);
  const SExposureFactors& live = v.exposure[CExposure::kLiveview].m_factors;
  // Copied because the debug objects make no flash or convergence decision here.
  x[0].m_factors.needFlash = live.needFlash;
  x[0].m_factors.converged = live.converged;
  return x[0].CalcRtHdrDebugExposureFactors(&x[1], &x[2], type);
}

// k = 2^(d / 256) for the EV difference d of the pre-flash and no-flash
// factors brings the pre-flash luminances to the no-flash exposure.
void CContext::FlashExposureFactorsNor() {
  CState* st = m_pcState;
  if (st == nullptr) return;
  SStateValues& v = st->m_values;
  // Both objects must already hold their computed ev, so the pre-flash and no-flash calculations
  // come first.
  const int32_t d = v.exposure[CExposure::kPreFlash].m_factors.ev - v.exposure[CExposure::kNoFlash].m_factors.ev;
  const int64_t k = d >= 0 ? Fix::Pow2Ranged(d) : Fix::Pow2Signed(d);
  SFlashStatisticsInfo& fs = v.flashStats;
  // k is in Q8, hence the shift: for d = 256 it is 512 and a luminance of 100 becomes 200; for d =
  // -256 it is 128 and 100 becomes 50.
  fs.normPreFlashY = static_cast<uint32_t>(Fix::ClampProduct(fs.preFlashY * k) >> 8);
  fs.normPreFlashClusterY = static_cast<uint32_t>(Fix::ClampProduct(fs.preFlashClusterY * k) >> 8);
}

int16_t CContext::FlashScalar(int i) {
  const CSceneKeeper* k = CSceneKeeper::GetInstance();
  // An index outside 0 to 36, or no loaded scene area, reads as 0. MaxShortLongGap is then 0 too,
  // which cuts every positive gap to nothing.
  return k && k->m_psArea && i >= 0 && i < 37 ? k->m_psArea->decision[i] : 0;
}

int16_t CContext::MaxShortLongGap() { return static_cast<int16_t>(FlashScalar(33) + FlashScalar(35)); }

// Restarts the EV history in one of two ways. A full reset takes the given EVs and the no-flash
// factors; otherwise the start values are worked out from the current raw EV, the compensation,
// the HDR mode and the program's first point.
void CContext::ResetFrameBuffer(int16_t a, int16_t b, int16_t c, bool full) {
  CState* st = m_pcState;
  if (st == nullptr) return;
  SStateValues& v = st->m_values;
  SLiveWords& w = st->m_live;
  CExposure* x = v.exposure;
  const SMeteringProperty* m = m_psMeteringProperty;
  const bool rtHdr = RtHdrThisFrame(m);
  const int16_t g = EvCompensation();
  SFrameBuffers* A = &st->m_main;
  SFrameBuffers* B = &st->m_shortSet;
  SFrameBuffers* C = &st->m_longSet;
  if (full) {
    const SExposureFactors& nf = x[CExposure::kNoFlash].m_factors;
    const int16_t bc = static_cast<int16_t>(b - g);
    v.returnedEv = a;
    v.rawEv = bc;
    // c arrives as a Bv, so the 1280 offset that SetEvs takes off is added back.
    w.wbProperEv = static_cast<int16_t>(c + 1280);
    // The whole no-flash factors are copied, so the long target read just below is the no-flash
    // target.
    x[CExposure::kLiveview].m_factors = nf;
    x[CExposure::kShortLiveview].m_factors = nf;
    x[CExposure::kLongLiveview].m_factors = nf;
    const int16_t nfLongEv = x[CExposure::kLongLiveview].m_factors.targetEv;
    // Only a positive gap under real-time HDR separates the long path: with bc at 1500 and a gap
    // of 200 the long target is 1300, and otherwise it equals the short one.
    const int32_t gap = rtHdr ? (w.liveGapDelayed > 0 ? w.liveGapDelayed : 0) : 0;
    w.shortTargetEv = bc;
    w.longTargetEv = static_cast<int16_t>(bc - gap);
    w.shortProperEv = nf.properEv;
    w.longProperEv = static_cast<int16_t>(nf.properEv - gap);
    // The main set takes b less the compensation here, while the short set and the video buffers
    // of both take b as given.
    FrameBuffer::ResetBuffer(A, a, bc);
    FrameBuffer::ResetBuffer(B, a, b);
    FrameBuffer::ResetBuffer(C, nfLongEv, w.longProperEv);
    FrameBuffer::ResetRthdr(A, nf.ev, nfLongEv);
    FrameBuffer::ResetVideoBuffer(A, a, b);
    FrameBuffer::ResetVideoBuffer(B, a, b);
    FrameBuffer::ResetVideoBuffer(C, nfLongEv, w.longProperEv);
    return;
  }
  // Has to come before pendingLux is cleared further down, or the hold would never be set.
  if (w.pendingLux) w.exifLuxHold = 1;
  // As the host takes them: the value entry switches the scene by the gyro.
  const SExposureFactors* live = QvAeResource_GetValue(kValueLiveview);
  const int16_t refBv = live ? live->wbBv : 0;
  // Read after the value entry, because a scene switch there can change the loaded program this
  // limit comes from.
  const int32_t emin = FirstPointEv();
  const int32_t p = v.rawEv;
  const bool hdrAuto = HdrAutoOn(m);
  // mm and o are the target and proper EV of the main and short sets, l and t those of the long
  // set.
  int32_t mm, o, l, t;
  if (emin < p - g) {
    if (rtHdr && hdrAuto) {
      // With p at 2000, no compensation and a state of -100, k is false and both l and t become
      // 2100; at a state of 0 or more they follow longProperEv. Either way l is t less the
      // compensation.
      const bool k = g + w.hdrAutoState[0] >= 0;
      l = k ? w.longProperEv - g : p - w.hdrAutoState[0] - g;
      t = k ? w.longProperEv : p - w.hdrAutoState[0];
      mm = p - g;
      o = p;
    } else if (rtHdr) {
      // Here all four values come from the live view's wbBv: 700 with a compensation of 50 gives
      // targets of 1930 and proper EVs of 1980.
      mm = l = refBv + 1280 - g;
      o = t = refBv + 1280;
    } else {
      mm = l = p - g;
      o = t = p;
    }
  } else {
    // At or below the program's first point the targets are held at that point, while the proper
    // EVs still follow the measured values.
    mm = l = emin;
    o = t = p;
    if (rtHdr && hdrAuto) t = w.longProperEv;
    else if (rtHdr) o = t = refBv + 1280;
  }
  for (int i : {CExposure::kLiveview, CExposure::kShortLiveview, CExposure::kLongLiveview})
    x[i].m_factors.properEv = static_cast<int16_t>(p);
  // The same targets go to the state words, the live objects and the rings; changing only one of
  // them would make the next frame start from values that disagree.
  v.returnedEv = w.shortTargetEv = static_cast<int16_t>(mm);
  w.longTargetEv = static_cast<int16_t>(l);
  x[CExposure::kLiveview].m_factors.targetEv = static_cast<int16_t>(mm);
  x[CExposure::kShortLiveview].m_factors.targetEv = static_cast<int16_t>(mm);
  x[CExposure::kLongLiveview].m_factors.targetEv = static_cast<int16_t>(l);
  w.pendingLux = 0;
  ResetSet(A, static_cast<int16_t>(mm), static_cast<int16_t>(o));
  ResetSet(B, static_cast<int16_t>(mm), static_cast<int16_t>(o));
  ResetSet(C, static_cast<int16_t>(l), static_cast<int16_t>(t));
  FrameBuffer::ResetRthdr(A, static_cast<int16_t>(mm), static_cast<int16_t>(l));
}

// Puts all three paths on one EV pair, which leaves no gap between short and long. f is stored as
// the Bv without being derived from lv, so the caller has to pass values that match.
void CContext::ResetFrameBufferModeChange(int16_t ev, int16_t lv, int16_t f) {
  CState* st = m_pcState;
  if (st == nullptr) return;
  SStateValues& v = st->m_values;
  SLiveWords& w = st->m_live;
  CExposure* x = v.exposure;
  v.returnedEv = ev;
  v.rawEv = lv;
  w.wbProperEv = lv;
  SExposureFactors& live = x[CExposure::kLiveview].m_factors;
  live.ev = ev;
  live.bv = f;
  live.wbBv = f;
  live.properEv = lv;
  live.targetEv = ev;
  w.shortTargetEv = w.longTargetEv = ev;
  w.shortProperEv = w.longProperEv = lv;
  // The copies come after every live field is set, and they replace the whole short and long
  // factors, including fields not assigned here.
  x[CExposure::kShortLiveview].m_factors = live;
  x[CExposure::kLongLiveview].m_factors = live;
  for (SFrameBuffers* set : {&st->m_main, &st->m_shortSet, &st->m_longSet}) ResetSet(set, ev, lv);
  FrameBuffer::ResetRthdr(&st->m_main, ev, ev);
}

// Restarts the plain rings and the EV words around a flash. The video buffers and the live
// objects' factors are not touched, unlike in the other two resets.
void CContext::ResetFlashFrameBuffer(int16_t ev, int16_t shortEv, int16_t properEv, int16_t wbEv) {
  CState* st = m_pcState;
  if (st == nullptr) return;
  SStateValues& v = st->m_values;
  SLiveWords& w = st->m_live;
  v.returnedEv = ev;
  v.rawEv = static_cast<int16_t>(properEv - EvCompensation());
  w.wbProperEv = static_cast<int16_t>(wbEv + 1280);
  FrameBuffer::ResetBuffer(&st->m_main, ev, v.rawEv);
  w.shortTargetEv = ev;
  // Despite its name, shortEv feeds the long path, both here and in the long set below.
  w.longTargetEv = shortEv;
  w.shortProperEv = v.rawEv;
  // Keeps the long proper EV as far from the short one as the targets are: ev 1500, shortEv 1300
  // and a raw EV of 1600 give 1400. Without real-time HDR both proper EVs are equal.
  w.longProperEv = RtHdrThisFrame(m_psMeteringProperty) ? static_cast<int16_t>(v.rawEv - (ev - shortEv)) : v.rawEv;
  FrameBuffer::ResetBuffer(&st->m_shortSet, ev, w.shortProperEv);
  FrameBuffer::ResetBuffer(&st->m_longSet, shortEv, w.longProperEv);
  FrameBuffer::ResetRthdr(&st->m_main, ev, shortEv);
}

}  // namespace QvAe
