// The front handlers of the five AE states: the initial state, the live-view
// EV convergence (normal, start-up, fast and real-time-HDR short and long
// paths, with the face-unlock IR hold), flash preparation, main flash and
// stop. Transitions shared with the rear are in the shared states.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "ae_core/curve.h"
#include "ae_framework.h"
#include "build_info.h"
#include "frame_buffers.h"
#include "qvae_api.h"
#include "state_handlers.h"

namespace QvAe::State {

namespace {

// Limits of one live-view step toward a darker target.
constexpr int32_t kNormalStepLimit = 1152;
constexpr int32_t kFastAeStepLimit = 1536;
// Bounds the opposite direction from the two limits above: with touch AE active, a target brighter
// than the EV in force is approached by at most this much per frame.
constexpr int32_t kTouchStepLimit = 320;
constexpr int16_t kStartupSpeed = 240;
constexpr uint8_t kStartupFrames = 21;

// The property accessors below dereference without a test, so the context's properties must be
// bound before any handler runs. Entry and Debug hand back pointers that may be null, and their
// users test them.
CContext* Ctx() { return CContext::GetInstance(); }
const SControlProperty& Control() { return *Ctx()->m_psControlProperty; }
const SExposureProperty& Exposure() { return *Ctx()->m_psExposureProperty; }
SMeteringProperty& Metering() { return *Ctx()->m_psMeteringProperty; }
SAeEntry* Entry() { return CParamKeeper::GetInstance()->GetAeEntry(); }
SAeDebugInfo* Debug() { return Ctx()->CurrentDebugInfo(); }
int16_t Comp() { return Control().evCompensation; }
bool Video() { return Exposure().video == 1; }
bool RtHdr() { return Metering().rtHdrThisFrame == 1; }
int32_t Diagram() { return Ctx()->GetExposureDiagram(); }

int16_t S16(int32_t v) { return static_cast<int16_t>(v); }

int16_t DelayedEv(const SFrameBuffers& s) { return InForce(s.evRing); }
int16_t DelayedLv(const SFrameBuffers& s) { return InForce(s.lvRing); }

// The argument order is the reverse of ResetSet: here the measured (proper) EV comes first and the
// output EV second. Both are int16_t, so a swap would compile unnoticed.
void PushSet(SFrameBuffers* s, int16_t m, int16_t e) {
  s->lvRing.Push(m);
  s->evRing.Push(e);
}

// Resets the normal and the video buffers to the same pair, so a later switch between still and
// video starts from equal values.
void ResetSet(SFrameBuffers* s, int16_t e, int16_t m) {
  FrameBuffer::ResetBuffer(s, e, m);
  FrameBuffer::ResetVideoBuffer(s, e, m);
}

// The linear luminance of the last metering in a statistics word, saturated
// as the rear latches it.
uint16_t AverageY16(CContext* ctx) {
  const uint32_t y = ctx->GetAverageY();
  return static_cast<uint16_t>(y > 0xFFFF ? 0xFFFF : y);
}

int16_t Clip(int16_t target, int16_t proper) {
  return CExposure::ClipLiveviewEv(CExposure::kTypeLiveview, target, proper);
}

// A darker target than limit below the EV in force is held at that limit.
int16_t LimitDarkStep(int16_t x, int16_t e, int32_t limit) { return e - x > limit ? S16(e - limit) : x; }

SExposureFactors& LiveFactors(CState* st) { return st->m_values.exposure[CExposure::kLiveview].m_factors; }

// One smoothing step of a real-time-HDR set: the video filter in video,
// else the normal filter with the dark-step limit. `held` tells whether the
// speed holds the step back (below 256).
template <class Speed>
int16_t RtHdrSmoothStep(SFrameBuffers* b, int16_t target, int16_t measured, int16_t delayed, Speed video_speed,
                        Speed speed, bool* held) {
  // Video has its own filter and no dark-step limit. Otherwise the target is clipped first and
  // then limited, so the limit acts on the clipped value.
  if (Video()) {
    *held = video_speed < 256;
    return b->video.PushAndFilter(Clip(target, measured), video_speed);
  }
  *held = speed < 256;
  return b->filter.PushAndFilter(LimitDarkStep(Clip(target, measured), delayed, kNormalStepLimit), speed);
}

// The end of the start-up: the first-frame flag and the start-up counter
// clear once the counter reaches 21.
bool EndStartup(CState* st) {
  // True just on the frame that clears the start-up, which lets callers use the result as the
  // signal to restart set A from the current values.
  if (!st->m_firstFrame || st->m_liveFrameCount2 < kStartupFrames) return false;
  st->m_firstFrame = 0;
  st->m_liveFrameCount2 = 0;
  return true;
}

// The sets B and C follow the main exposure outside real-time HDR.
void FollowMain(CState* st, int16_t n, int16_t m) {
  // Keeps the short and long sets at the main exposure, so real-time HDR starts from the current
  // level when it is switched on, not from values of its last use.
  SLiveWords& w = st->m_live;
  FrameBuffer::ResetBuffer(&st->m_shortSet, n, m);
  FrameBuffer::ResetBuffer(&st->m_longSet, n, m);
  w.shortProperEv = w.longProperEv = m;
  w.shortTargetEv = w.longTargetEv = n;
  w.shortGapRef = n;
  w.longGapRef = S16(n + w.hdrAutoState[0]);
}

// Convergence of a real-time-HDR exposure: outside [-W, W] not converged;
// inside, an already converged exposure holds (hold value when h), else it
// converges when the remaining error v is within the fine window.
int32_t RtHdrConverged(int32_t prev, int32_t qc, int32_t v, bool hold, int16_t* w0, int16_t holdEv) {
  // The two windows give hysteresis. In stills an exposure becomes converged when v is within 3
  // but loses that state only when qc passes 30: with qc 20 and v 5 the result is 0 if prev was 0
  // and 1 if prev was 1. With hold, the filter output in w0 is replaced by the EV in force.
  const int32_t window = Video() ? 76 : 30;
  if (qc < -window || qc > window) return 0;
  if (prev == 1) {
    if (hold) *w0 = holdEv;
    return 1;
  }
  return std::abs(v) <= (Video() ? 15 : 3);
}

}  // namespace

// ---- Initial state ----

namespace CInitial {

void globalValue(CState* st) {
  st->m_firstFrame = 1;
  st->m_liveFrameCount = 0;
  st->m_liveFrameCount2 = 0;
  st->m_luxHoldCounter = 0;
  st->m_fastAeDone = 0;
  if (SAeDebugInfo* d = Debug()) {
    // The whole record is cleared here, so the build number has to be written afterwards. It is
    // split into two halves: 70000 gives 4464 low and 1 high.
    std::memset(d, 0, sizeof *d);
    d->buildNumberLow = static_cast<uint16_t>(kBuildNumber & 0xFFFF);
    d->buildNumberHigh = static_cast<uint16_t>(static_cast<uint32_t>(kBuildNumber) >> 16);
  }
  SStateValues& v = st->m_values;
  v.captureTimer[0] = v.captureTimer[1] = 5001;
  v.captureTimer[2] = 7001;
  SLiveWords& w = st->m_live;
  w.stopEv[0] = w.stopEv[1] = w.stopEv[2] = 0;
  // Drops a stop record from an earlier run, so that leaving the stop state does not restart the
  // sets from it.
  w.stopValid = 0;
  if (SAeEntry* e = Entry()) e->gyroStatus = 1;
  v.superNightEnable = 0;
}

void enter(CState* st) { globalValue(st); }

int32_t process(CState* st) {
  const int16_t p = Control().initialProperEv;
  const int16_t c = Comp();
  SLiveWords& w = st->m_live;
  st->m_values.rawEv = p;
  w.shortTargetEv = w.longTargetEv = p;
  w.shortProperEv = w.longProperEv = S16(p - c);
  // The old counter value is tested. From 0 the first call already requests the live view; from -2
  // the first two calls stay here and the third requests it.
  if (st->m_initialCounter++ >= 0) Ctx()->ChangeState(CState::kLiveview);
  return S16(p - c);
}

}  // namespace CInitial

// ---- Live view ----

namespace CLiveview {

// Start-up path of process: t is the target with compensation taken off, m the measured proper EV.
// The fixed start-up speed replaces the configured one. With 3000 in force and a clipped target of
// 1000, the filter is given 3000 - 1536 = 1464.
int32_t processFastAe(CState* st, bool, int16_t t, int16_t m) {
  SFrameBuffers* a = &st->m_main;
  const int16_t x = LimitDarkStep(Clip(t, m), DelayedEv(*a), kFastAeStepLimit);
  const int16_t n = a->filter.PushAndFilter(x, kStartupSpeed);
  // Counted here because process returns right after this call, before its own increment; the
  // frame is thus counted once. It must precede EndStartup, which tests the new count.
  ++st->m_liveFrameCount2;
  if (EndStartup(st)) ResetSet(a, n, m);
  else PushSet(a, m, n);
  FollowMain(st, n, m);
  st->m_values.rawEv = m;
  st->m_live.wbProperEv = m;
  return n;
}

// The short proper EV is the EV in force plus the metering delta a, bounded relative to the main
// proper EV that process has just stored in rawEv. The upper bound adds a dark-scene term and a
// face term to it; the result is then smoothed and tested for convergence. Returns the gap to the
// EV in force, with the compensation not taken off.
int32_t processShortRtHdr(CState* st, int16_t a, bool) {
  static constexpr Curve::SPoint kWeight[] = {{1164, 0}, {1379, 76}, {1930, 76}, {2186, 179}, {2442, 256}};
  static constexpr Curve::SPoint kDark[] = {{739, 153}, {1164, 128}, {1379, 128}, {1930, 102}, {2442, 0}};
  SFrameBuffers* b = &st->m_shortSet;
  SLiveWords& w = st->m_live;
  const SControlProperty& ctl = Control();
  const int16_t es = DelayedEv(*b);
  const int32_t p = st->m_values.rawEv;
  const int16_t c = Comp();
  // Weight of the face term in 1/256, from 0 in dark scenes to 256 in bright ones. Values outside
  // the curve are answered directly: 1163 gives 0 and 2443 gives 256.
  const int32_t g = es <= 1163 ? 0 : (es >= 2443 ? 256 : Curve::Interpolate(es, kWeight));
  SAeDebugInfo* d = Debug();
  const int32_t faceDelta = d ? d->faceDeltaEv : 0;
  // A quarter of the face delta, for negative deltas alone, held at -51: -3 gives 0, -100 gives
  // -25 and -300 gives -51.
  const int32_t f = faceDelta > -4 ? 0 : (faceDelta < -203 ? -51 : faceDelta / 4);
  const int32_t dark = es < 739 ? -153 : (es > 2442 ? 0 : -Curve::Interpolate(es, kDark));
  w.flashTimeEv[1] = es;
  if (d) {
    d->rtHdrShortProperBase = S16(p);
    d->rtHdrShortMeasured = S16(es + a);
  }
  const int32_t t = dark + (Fix::ClampProduct(int64_t{f} * g) >> 8) + p + CContext::FlashScalar(33);
  // The lower bound p + 21 is applied first and the cap t last, so t wins when it lies below p +
  // 21.
  const int16_t ms = S16(std::min(std::max(es + a, p + 21), t));
  const int16_t dd = S16(ms - c);
  const int32_t q = ms - es;
  bool hs;
  int16_t w0 = RtHdrSmoothStep(b, dd, ms, es, ctl.shortVideoSpeed, ctl.rtHdrShortSpeed, &hs);
  const int32_t conv = RtHdrConverged(w.shortConverged, q - c, ms - w0 - c, hs, &w0, es);
  // Once converged and held, w0 equals the EV in force and the reset freezes the set there.
  // Otherwise the pair is pushed and the convergence goes on.
  if (hs && conv) ResetSet(b, w0, ms);
  else PushSet(b, ms, w0);
  // These words must be stored before processLongRtHdr runs, because it measures and limits the
  // long exposure against this frame's short values.
  w.shortConverged = conv;
  w.shortProperEv = ms;
  w.shortTargetEv = w0;
  w.shortGapRef = w0;
  return q;
}

// Here a counts from the short exposure's reference, not from the long set's own EV. The sum is
// held to a range around the main proper EV and then capped at the short proper EV, so the long
// proper EV does not exceed the short one. The smoothed result is afterwards bounded again against
// the short target.
int32_t processLongRtHdr(CState* st, int16_t a, bool) {
  static constexpr Curve::SPoint kVideoOffset[] = {{512, 512}, {857, 768}, {1149, 1024}, {2301, 1024}, {2859, 1024}};
  static constexpr Curve::SPoint kPhotoOffset[] = {{512, 204},  {739, 486},  {1164, 588},
                                                   {1930, 691}, {2442, 947}, {2859, 1024}};
  SFrameBuffers* cset = &st->m_longSet;
  SLiveWords& w = st->m_live;
  const SControlProperty& ctl = Control();
  const int16_t el = DelayedEv(*cset);
  const int16_t es = DelayedEv(st->m_shortSet);
  const int32_t p = st->m_values.rawEv;
  const int16_t c = Comp();
  w.flashTimeEv[2] = el;
  const int32_t b = a + w.shortGapRef;
  if (SAeDebugInfo* d = Debug()) d->rtHdrLongMeasured = S16(b);
  const int32_t h = Curve::Clamp(b, p - CContext::FlashScalar(35), p + CContext::FlashScalar(36));
  const int16_t ml = S16(std::min<int32_t>(w.shortProperEv, h));
  const int16_t dd = S16(ml - c);
  const int32_t q = ml - el;
  bool hl;
  int16_t w0 = RtHdrSmoothStep(cset, dd, ml, el, ctl.longVideoSpeed, ctl.longSpeed, &hl);
  const int32_t conv = RtHdrConverged(w.longConverged, q - c, ml - w0 - c, hl, &w0, el);
  // Bounds the smoothed EV from below by the two scalars under the short target and from above by
  // the short target itself. The upper bound comes last and therefore prevails.
  const int32_t u = std::min<int32_t>(
      std::max<int32_t>(w0, w.shortTargetEv - CContext::FlashScalar(33) - CContext::FlashScalar(35)),
      w.shortTargetEv);
  int32_t o;
  if (Video()) o = es < 512 ? 512 : (es > 2859 ? 1024 : Curve::Interpolate(es, kVideoOffset));
  else o = es < 512 ? 204 : (es > 2859 ? 1024 : Curve::Interpolate(es, kPhotoOffset));
  // Limits how far the long exposure may lie below the short one, depending on the short EV in
  // force. In stills with es at 400, o is 204: a short target of 900 and u at 600 give max(600,
  // 696) = 696.
  const int16_t lt = S16(std::max<int32_t>(u, w.shortTargetEv - o));
  if (hl && conv) ResetSet(cset, lt, ml);
  else PushSet(cset, ml, lt);
  w.longConverged = conv;
  w.longProperEv = ml;
  w.longTargetEv = lt;
  w.longGapRef = lt;
  return q;
}

int32_t processRtHdr(CState* st, int16_t, bool) {
  SLiveWords& w = st->m_live;
  // Two signed deltas packed in one word, the short one in the low half and the long one in the
  // high half: 0x0010FFF0 means -16 for short and 16 for long.
  const int32_t p = st->m_metering.GetRtHdrDeltaEv(DelayedLv(st->m_shortSet), DelayedLv(st->m_longSet), false);
  processShortRtHdr(st, S16(p & 0xFFFF), false);
  processLongRtHdr(st, S16(p >> 16), false);
  // Under real-time HDR set A takes over the short exposure, so the next frame's metering in
  // process starts from it.
  if (w.shortConverged == 1) ResetSet(&st->m_main, w.shortTargetEv, w.shortProperEv);
  else PushSet(&st->m_main, w.shortProperEv, w.shortTargetEv);
  // Written after both sets are done, since each of them reads rawEv as the main proper EV of this
  // frame.
  st->m_values.rawEv = w.shortProperEv;
  st->m_values.returnedEv = w.shortTargetEv;
  return w.shortTargetEv;
}

// The face-unlock window in video: wide when the face, gyro and settle
// filters all agree and the exposure converged. An IR change beyond 0.7 to
// 1.3 times the last frame's readings with a live error above 15 holds the
// settle ring cleared for 30 frames.
static void IrWindow(CState* st, int32_t e, int32_t* lo, int32_t* hi) {
  CContext* ctx = Ctx();
  SLiveWords& w = st->m_live;
  const SStateValues& v = st->m_values;
  // The three filters are called into locals and not inside the condition: a short-circuited &&
  // would skip the later ones on frames where an earlier one fails.
  const bool dxo = ctx->applyFaceDetSmoothFilter_DxO();
  const bool gyro = ctx->applyGyroStatusSmoothFilter();
  const bool settle = ctx->applyAeSettleSmoothFilter();
  // The converged flag is still that of the previous frame; process stores the new one after the
  // window has been chosen.
  const bool wide = dxo && gyro && settle && LiveFactors(st).converged == 1;
  *hi = wide ? 608 : 76;
  *lo = -*hi;
  if (Comp() != 0) return;
  auto within = [](uint16_t ref, uint16_t now) {
    // The bounds are inclusive and follow the current reading: with now at 100 a reference of 70
    // to 130 passes. With now at 0 just a reference of 0 passes.
    return ref >= static_cast<int32_t>(0.7 * now) && ref <= static_cast<int32_t>(1.3 * now);
  };
  // True when the last frame used this same width or the plain still width of 25. If the width has
  // just switched between 76 and 608, the other branch decides by the face flag and the live error
  // instead of the IR readings.
  if (w.windowWord == 25 || w.windowWord == *hi) {
    if (!(within(w.irRef[0], v.irData) && within(w.irRef[1], v.irWhiteData)))
      w.irHoldCounter = std::abs(e) > 15 ? 30 : 0;
  } else {
    const SAeEntry* entry = Entry();
    w.irHoldCounter = (entry && entry->face1.valid == 0) || std::abs(e) > 15 ? 30 : 0;
  }
  w.smoothingReset = 0;
}

// Runs once per live-view frame: the delta metered for the frame in force gives the proper EV m,
// compensation gives the target t, a filter gives the new EV n, and the gap is then judged against
// a window. Under real-time HDR the short and long sets take over and n is not returned.
int32_t process(CState* st) {
  CContext* ctx = Ctx();
  SStateValues& v = st->m_values;
  SLiveWords& w = st->m_live;
  SFrameBuffers* a = &st->m_main;
  const SControlProperty& ctl = Control();
  SMeteringProperty& met = Metering();
  const SAeEntry* entry = Entry();
  // 1. The frame's proper EV from the metering of the frame in force.
  const int16_t l = DelayedLv(*a);
  const int16_t e = DelayedEv(*a);
  const int16_t d = st->m_metering.GetDeltaEv(l);
  const int16_t c = Comp();
  w.flashTimeEv[0] = e;
  w.touchOffsetEv = e;
  // Remembered so that the stop state can tell how far the compensation has moved since the last
  // live frame.
  w.storedEvCompensation = c;
  // The delta is relative to the EV that exposed the frame, hence the delayed e. With e 1500, d
  // 100 and c 64, m is 1600 and the target t is 1536.
  const int16_t m = S16(e + d);
  const int16_t t = S16(m - c);
  // 2, 3. Frame counter and fast AE.
  if (st->m_liveFrameCount < 20) ++st->m_liveFrameCount;
  if (st->m_firstFrame && Diagram() == 4 && !Video()) {
    const int32_t r = processFastAe(st, false, t, m);
    if (!RtHdr()) w.pendingLux = 1;
    // Bars the start-up branch of step 5 from running later, so the start-up is not smoothed a
    // second time.
    st->m_fastAeDone = 1;
    return r;
  }
  // 4. A metering-mode change resets set A.
  ++st->m_liveFrameCount2;
  if (met.meteringMode != met.previousMeteringMode && st->m_liveFrameCount >= 16 && !RtHdr()) ResetSet(a, e, m);
  // Updated even when no reset took place, so a mode change within the first 15 frames or under
  // real-time HDR is not made up for later.
  met.previousMeteringMode = met.meteringMode;
  // 5. The new EV and whether a converged exposure holds.
  bool hold;
  int16_t n;
  const bool touchAe = met.switches[6] != 0 && entry && entry->touch.valid != 0;
  if (Video() || met.hdrAutoState[1] == 1) {
    hold = ctl.videoSpeed < 256;
    n = a->video.PushAndFilter(Clip(t, m), ctl.videoSpeed);
    ctx->ConvSpeedCtrlChangeConvSpeed(ctx->m_psControlProperty, n, m);
  } else if (st->m_firstFrame && st->m_liveFrameCount2 <= kStartupFrames && Exposure().rtHdrFastAe == 1 &&
             st->m_fastAeDone == 0 && Diagram() != 52 && Diagram() != 5) {
    // The start-up speed is used whatever the configured one, and hold stays false so that a
    // converged exposure is not pinned during the start-up.
    n = a->filter.PushAndFilter(LimitDarkStep(Clip(t, m), e, kNormalStepLimit), kStartupSpeed);
    hold = false;
  } else {
    hold = ctl.convergenceSpeed < 256;
    int16_t x = Clip(t, m);
    // Negative when the target is brighter than the EV in force. With touch AE, e at 1000 and x at
    // 1500 give -500, so the step is cut to 1320.
    const int32_t g = e - x;
    if (Diagram() != 52) x = LimitDarkStep(x, e, kNormalStepLimit);
    if (touchAe && g < 0 && -g > kTouchStepLimit) x = S16(e + kTouchStepLimit);
    if (Diagram() == 52) n = a->filter.PushAndFilter(x, 0);
    else if (Diagram() == 5) n = a->video.PushAndFilter(x, ctl.rtHdrShortSpeed);
    else n = a->filter.PushAndFilter(x, ctl.convergenceSpeed);
  }
  // 6. Errors.
  const int32_t err = m - n - c;
  const int32_t k = d - c;
  // 7, 8. The window.
  int32_t lo, hi;
  SExposureFactors& live = LiveFactors(st);
  // Done before the window is chosen: the cleared ring and flag then keep IrWindow from picking
  // the wide window on this frame.
  if (Video() && w.irHoldCounter > 0) {
    --w.irHoldCounter;
    st->m_rings.aeSettle.Clear();
    live.converged = 0;
  }
  if (Video() && c == 0) {
    IrWindow(st, err, &lo, &hi);
  } else {
    // The window does not depend on the filters here; they are still called in video so that they
    // keep seeing every frame.
    if (Video()) {
      ctx->applyFaceDetSmoothFilter_DxO();
      ctx->applyGyroStatusSmoothFilter();
      ctx->applyAeSettleSmoothFilter();
    }
    hi = Diagram() == 32 && v.captureInfo != 0 ? 125 : 25;
    lo = -hi;
    w.smoothingReset = 1;
    w.irHoldCounter = 0;
  }
  // 9. Convergence.
  int32_t conv;
  // Leaving takes a gap outside the whole window, entering takes a remaining error within a
  // fraction of it: 25 / 8 = 3 in stills, 76 / 5 = 15 in video. Division truncates toward zero, so
  // both sides are symmetric. Touch AE accepts the full window.
  if (k < lo || k > hi) {
    conv = 0;
  } else if (live.converged == 1) {
    conv = 1;
    // Overrides the filter output with the EV in force; the reset in step 12 then restarts set A
    // from it, so small metering noise does not move the exposure.
    if (hold) n = e;
  } else {
    if (Video()) conv = lo / 5 <= err && err <= hi / 5;
    else conv = (lo / 8 <= err && err <= hi / 8) || (touchAe && lo <= err && err <= hi);
    // Convergence ends the start-up early, before the frame counter reaches its limit.
    if (conv) st->m_firstFrame = 0;
  }
  live.converged = conv;
  // 10. Bookkeeping.
  w.irRef[0] = v.irData;
  w.irRef[1] = v.irWhiteData;
  // Like the IR references, stored after IrWindow has run, because that compares this frame with
  // the values of the last one.
  w.windowWord = S16(hi);
  w.liveDeltaEv = S16(err);
  // Must come before processRtHdr, which bounds both of its exposures around rawEv and then
  // replaces it with the short proper EV.
  v.rawEv = m;
  w.wbProperEv = m;
  SAeDebugInfo* dbg = Debug();
  if (dbg) dbg->liveEvError = S16(err);
  // 11. Real-time HDR.
  if (RtHdr()) {
    // Called for its clearing alone; set A is reset or pushed inside processRtHdr.
    EndStartup(st);
    const int32_t r = processRtHdr(st, 0, false);
    if (dbg) {
      dbg->liveShortTargetEv = w.shortTargetEv;
      dbg->liveLongTargetEv = w.longTargetEv;
    }
    return r;
  }
  // 12. The main exposure alone.
  if (EndStartup(st) || (hold && conv)) ResetSet(a, n, m);
  else PushSet(a, m, n);
  FollowMain(st, n, m);
  if (dbg) {
    dbg->liveShortTargetEv = n;
    dbg->liveLongTargetEv = w.longTargetEv;
  }
  return n;
}

void leave(CState* st, CState::EId) {
  const SStateValues& v = st->m_values;
  const SLiveWords& w = st->m_live;
  // In the other flash states the buffers keep their history, so a flash sequence in progress is
  // not disturbed by the change of state.
  if (v.flashState != kFlashIdle && v.flashState != kFlashMainDone) return;
  FrameBuffer::ResetBuffer(&st->m_main, v.returnedEv, v.rawEv);
  FrameBuffer::ResetBuffer(&st->m_shortSet, w.shortTargetEv, w.shortProperEv);
  FrameBuffer::ResetBuffer(&st->m_longSet, w.longTargetEv, w.longProperEv);
}

}  // namespace CLiveview

// ---- Flash preparation and main flash ----

namespace CFlashPrep {

// Latches the no-flash metering and luminance before the pre-flash is measured; CFlashMain later
// reads them beside the pre-flash values. The setter ignores its first argument, and the speed of
// 240 stays in the control property after this state.
int32_t process(CState* st) {
  CContext* ctx = Ctx();
  SStateValues& v = st->m_values;
  QvAE_ConvergenceSpeed_set(240, 240);
  QvAeResource_GetValue(kValueNoFlash);
  st->m_metering.SetNonFlashEntry();
  v.exposure[CExposure::kPreFlash].SetFlashCondition(st->m_metering.GetPreFlashCondition());
  v.flashStats.noFlashY = AverageY16(ctx);
  ctx->SetZornaFlashState(kFlashPreFlashLatched);
  return S16(v.rawEv - Comp());
}

// Other sequence events are ignored and leave the state as it is.
void flash(CState*, EFlashSeq seq) {
  if (seq == kFlashSeqMainFlash) Ctx()->ChangeState(CState::kFlashMain);
  else if (seq == kFlashSeqEnd) Ctx()->ChangeState(CState::kLiveview);
}

}  // namespace CFlashPrep

namespace CFlashMain {

// Waits at least fmin + 1 and at most fmax frames, longer while the live
// view has not converged on a scene brighter than the program's first point.
int32_t process(CState* st) {
  CContext* ctx = Ctx();
  SStateValues& v = st->m_values;
  SFlashStatisticsInfo& fs = v.flashStats;
  const bool rt = RtHdr();
  const int32_t fmin = CContext::FlashScalar(rt ? 9 : 7);
  const int32_t fmax = CContext::FlashScalar(rt ? 10 : 8);
  // Repeated on each waiting frame along with the luminance below, so the main flash is computed
  // from the latest pre-flash frame.
  st->m_metering.FindPreFlashMaxCluster(&fs);
  ctx->FlashExposureFactorsNor();
  fs.preFlashY = AverageY16(ctx);
  const SExposureFactors& live = LiveFactors(st);
  const int32_t o = fs.mainFlashWait;
  const int32_t firstPoint = ctx->GetCurrentScene_MinEv() + (Exposure().svOffset - 1280);
  // With fmin 2 and fmax 6, counts 0 to 2 wait in any case; counts 3 to 5 wait only while
  // unconverged on a bright scene, and at 6 the wait ends. Waiting frames return the live EV
  // unchanged.
  if (o < fmax && (o <= fmin || (live.converged != 1 && firstPoint + 1 < live.bv))) {
    fs.mainFlashWait = static_cast<uint8_t>(o + 1);
    return v.returnedEv;
  }
  const SExposureFactors& nf = v.exposure[CExposure::kNoFlash].m_factors;
  const SExposureFactors& pf = v.exposure[CExposure::kPreFlash].m_factors;
  const SFlashCondition cond = st->m_metering.GetMainFlashExposureFactors(&nf, &pf, &fs, 0, S16(live.wbBv + 1280));
  v.exposure[CExposure::kStill].SetFlashCondition(cond);
  ctx->SetZornaFlashState(kFlashMainDone);
  if (SAeDebugInfo* d = Debug()) {
    d->noFlashTv = nf.tv;
    d->noFlashSv = nf.sv;
    d->preFlashTv = pf.tv;
    d->preFlashSv = pf.sv;
    d->preFlashProperBv = pf.bv;
    d->mainFlashTv = cond.tv;
    d->mainFlashSv = cond.sv;
    d->mainFlashTv2 = cond.tv2;
    d->mainFlashSv2 = cond.sv2;
    d->mainFlashEvDiff = cond.targetEv2;
    d->noFlashY = static_cast<int16_t>(fs.noFlashY);
    d->preFlashY = static_cast<int16_t>(fs.preFlashY);
    d->flashStats8 = fs.normPreFlashY;
    d->flashStats16 = static_cast<int16_t>(fs.bestCluster);
    d->flashStats2 = static_cast<int16_t>(fs.noFlashClusterY);
    d->flashStats6 = static_cast<int16_t>(fs.preFlashClusterY);
    d->flashStats12 = static_cast<int16_t>(fs.normPreFlashClusterY & 0xFFFF);
    d->mainFlashWait = static_cast<int16_t>(o);
  }
  // Kept last: the flash statistics feed the main-flash computation and the debug words above.
  ctx->InitialFlashStaticsInfo();
  return v.returnedEv;
}

}  // namespace CFlashMain

// ---- Stop ----

namespace CStop {

int32_t process(CState* st) {
  SLiveWords& w = st->m_live;
  const int16_t a = DelayedEv(st->m_main);
  w.touchOffsetEv = a;
  // Compensation is subtracted from the proper EV, so raising it by 64 while stopped lowers all
  // three EVs by 64. They are taken from the rings on each call, so the shift does not add up over
  // repeated frames.
  const int16_t delta = S16(w.storedEvCompensation - Comp());
  w.shortTargetEv = S16(DelayedEv(st->m_shortSet) + delta);
  w.longTargetEv = S16(DelayedEv(st->m_longSet) + delta);
  // The returned delta is dropped; the call is made for the stop-state metering and moves none of
  // the EVs here.
  st->m_metering.GetDeltaEvStopState(DelayedLv(st->m_main));
  w.stopEv[0] = S16(a + delta);
  w.stopEv[1] = w.shortTargetEv;
  w.stopEv[2] = w.longTargetEv;
  w.stopValid = 1;
  return w.stopEv[0];
}

// The sets restart from the stop record, shifted by a compensation change
// made while stopped.
void leave(CState* st, CState::EId) {
  SLiveWords& w = st->m_live;
  const int16_t delta = S16(w.storedEvCompensation - Comp());
  SFrameBuffers* sets[3] = {&st->m_main, &st->m_shortSet, &st->m_longSet};
  // This shift of the filters is made even without a stop record; the restart below needs one.
  for (SFrameBuffers* s : sets) {
    if (Video()) FrameBuffer::ResetVideoFilterEv(&s->video, s->evRing, delta);
    else FrameBuffer::ResetFilterEv(&s->filter, delta);
  }
  if (!w.stopValid) return;
  // The order main, short, long must match both sets and stopEv, since one index walks all three.
  const int16_t proper[3] = {st->m_values.rawEv, w.shortProperEv, w.longProperEv};
  for (int i = 0; i < 3; ++i) {
    if (Video()) FrameBuffer::ResetVideoBuffer(sets[i], w.stopEv[i], proper[i]);
    else FrameBuffer::ResetBuffer(sets[i], w.stopEv[i], proper[i]);
  }
  // The record is used once; another leave without a new stop frame just shifts the filters.
  w.stopValid = 0;
}

}  // namespace CStop

}  // namespace QvAe::State
