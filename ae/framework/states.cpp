// The rear handlers of the AE states: initial state, live view, flash
// preparation, main flash and stop.
#include <cstring>
#include <initializer_list>

#include "ae_framework.h"
#include "ae_access.h"
#include "ae_core/apex.h"
#include "build_info.h"
#include "qvae_api.h"
#include "shared/state_handlers.h"

namespace QvAe::State {

using namespace QvAe::Access;

namespace CInitial {

// Computes the rear EV frame by frame: the state's process handler adds the metering's delta to
// the EV in force, limits and filters it, and pushes the outcome into rings whose item at the
// write index is the EV the current statistics were taken under. The main, short and long buffer
// sets carry this history; a normal frame restarts the short and long sets from the main result, a
// real-time HDR frame drives the main set from the short one. Enter and leave handlers refill the
// sets, so the next state goes on from a known EV.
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
      // Clearing also wipes the build number, so its halves are written after it.
      std::memset(&d, 0, sizeof d);
      d.buildNumberLow = static_cast<uint16_t>(kBuildNumber & 0xFFFF);
      d.buildNumberHigh = static_cast<uint16_t>(static_cast<uint32_t>(kBuildNumber) >> 16);
    }
  }
  if (CContext* c = CContext::GetInstance())
    for (eDualSensor s : {kWide, kTele, kSuperWide}) c->ResetCaptureInfo(s);
  v.superNightEnable = 0;
}

// Fills the three buffer sets, so the first live view frame already finds a valid item at each
// write index. Compensation is subtracted from the EV to apply, while the raw value goes in
// without it: a proper EV of 1500 and a compensation of 100 seed 1400 next to 1500.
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
  // enter sets the counter to 0, so the first process call already moves on to live view. The
  // state id switches at once, yet the EV returned below is still stored as this frame's result.
  if (st->m_initialCounter++ >= 0) CContext::GetInstance()->ChangeState(CState::kLiveview);
  // VideoBandScale counts zero entries as stillness, so a ring of ones keeps the scene unsettled
  // until more than ten zeros have been pushed.
  st->m_rings.motion.Fill(1);
  return static_cast<int16_t>(a - comp);
}

}  // namespace CInitial


namespace {

// The item in force of a ring: the one at its write index, pushed a ring
// length ago (the exposure the current statistics were taken under).
template <uint16_t N>
int16_t InForce(const CFrameBuffer<int16_t, N>& r) {
  return r.m_items[r.m_index < N ? r.m_index : 0];
}

// Operands are compared in 32 bits, so a sum such as inForce + 576 cannot wrap before the
// comparison.
int16_t Min(int32_t a, int32_t b) { return S16(a < b ? a : b); }
int16_t Max(int32_t a, int32_t b) { return S16(a > b ? a : b); }

bool TouchValid(const SAeEntry* e) {
  return e && e->touch.valid != 0 && e->touch.x1 > e->touch.x0 && e->touch.y1 > e->touch.y0;
}

bool TouchAeOn() {
  const SMeteringProperty* m = Metering();
  return m && m->switches[6] != 0;
}

bool ManualMode() { return ExposureMode() == kExposureManual; }

int32_t EvpOf(const CState* st) { return st->m_values.exposure[CExposure::kLiveview].m_evpType; }

int16_t Speed() {
  const SControlProperty* c = Control();
  return c ? c->convergenceSpeed : 256;
}

// Measured log2 luminance the metering left for this frame.
int16_t MeteredLuminance() {
  const SAeDebugInfo* d = Debug();
  return d ? d->measuredLogY : 0;
}

void ResetSet(SFrameBuffers* set, int16_t x, int16_t y) {
  FrameBuffer::ResetBuffer(set, x, y);
  FrameBuffer::ResetVideoBuffer(set, x, y);
}

// A metering-mode change after the first frames of the live view takes the
// new mode and restarts the set that meters the frame: the main set on a
// normal frame, the short set on a real-time HDR frame. The long step checks
// after the short one, so the change is already taken there.
void RestartOnMeteringModeChange(const CState* st, SFrameBuffers* set, int16_t x, int16_t y) {
  SMeteringProperty* m = Metering();
  if (m == nullptr || m->meteringMode == m->previousMeteringMode || st->m_values.liveFrameCount <= 15)
    return;
  m->previousMeteringMode = m->meteringMode;
  ResetSet(set, x, y);
}

// The order of the halves matters: StoreProcessResult keeps just the low 16 bits of a process
// result as the returned EV.
int32_t Packed(int16_t ev, int16_t raw) {
  return static_cast<int32_t>(Fix::PackHalves(raw, ev));
}

// The video convergence band's scale: wider when the scene holds still and
// is bright enough, narrower in the dark.
int32_t VideoBandScale(const CState* st) {
  const auto& motion = st->m_rings.motion;
  int32_t n = 0;
  for (int16_t m : motion.m_items) n += m == 0;
  const int32_t u = st->m_live.luminanceWord;
  const int32_t v = u <= 152 ? 256 : (u >= 205 ? 768 : 256 + (u - 153) * 512 / 51);
  const int32_t w = n <= 9 ? 0 : (n >= 17 ? 256 : (n - 10) * 256 / 6);
  const int32_t D = Fix::ClampProduct(int64_t{w} * (v - 256)) / 256;
  const int32_t A = u <= 50 ? 128 : (u >= 65 ? 0 : 128 - (u - 51) * 128 / 13);
  const int32_t B = 256 - w;
  const int32_t first = 256 - Fix::ClampProduct(int64_t{A} * B) / 256;
  // The scale runs from 128 to 768. A bright, still scene (u of 205, 17 zeros) has first = 256 and
  // D = 512, which gives 768 and a band of 76 * 768 / 256 = 228. A dark, moving one (u of 50, 9
  // zeros) gives 128 and a band of 38.
  return Fix::ClampProduct(int64_t{first} * (256 + D)) / 256;
}

}  // namespace

namespace CLiveview {

// One frame of normal convergence: filters the wanted EV, decides whether the exposure has
// converged, then commits to the rings or hands over to processRtHdr. The caller passes the target
// with compensation taken off (a), the raw target (b), the EV in force (c) and the metering's
// delta (d).
int16_t processNormalAe(CState* st, int16_t a, int16_t b, int16_t c, int16_t d) {
  SStateValues& v = st->m_values;
  CExposure& live = v.exposure[CExposure::kLiveview];
  const SControlProperty* ctl = Control();
  const SMeteringProperty* met = Metering();
  const SExposureProperty* exp = Exposure();
  const SAeEntry* entry = Entry();
  const int16_t comp = Comp();
  const bool video = Video();
  const int32_t diagram = Diagram();
  const int16_t f = CExposure::ClipLiveviewEv(0, a, b, EvpOf(st));
  if (!RtHdrFrame()) RestartOnMeteringModeChange(st, &st->m_main, c, b);
  int16_t result;
  bool fast;
  if (ManualMode()) {
    result = video ? st->m_main.video.PushAndFilter(f, 256) : st->m_main.filter.PushAndFilter(f, 256);
    fast = false;
  } else if (video) {
    const int16_t vs = ctl ? ctl->videoSpeed : 256;
    result = st->m_main.video.PushAndFilter(f, vs);
    if (diagram != 39)
      if (CContext* cx = Ctx()) cx->ConvSpeedCtrlChangeConvSpeed(Control(), result, b);
    fast = vs < 256;
  } else {
    const int16_t inForce = InForce(st->m_main.evRing);
    // The step limit is one-sided: the target may fall at most 1152 below the EV in force but rise
    // up to 12800. With 3000 in force, a target of 1000 becomes 1848. A valid touch also limits
    // the rise to 576.
    int16_t t = Min(Max(f, inForce - 1152), 12800);
    if (TouchAeOn() && TouchValid(entry)) t = Min(Max(t, -12800), inForce + 576);
    const int16_t s = met && met->hdrAutoThisFrame && ctl ? ctl->hdrAutoSpeed : Speed();
    result = st->m_main.filter.PushAndFilter(t, s);
    fast = Speed() < 256;
  }
  // Convergence band.
  const bool isDiag = diagram == 32 || diagram == 49 || diagram == 50 || diagram == 44;
  const bool idle = v.flashState == kFlashIdle;
  const bool wasConverged = live.m_factors.converged != 0;
  int32_t lo, hi;
  // The scaled band applies just to an exposure that has already converged, so it sets how far the
  // scene may drift before convergence is dropped, not how it is reached.
  if (video && exp && exp->evCompTableFlag && wasConverged && comp == 0) {
    const int32_t k = VideoBandScale(st);
    lo = -(76 * k / 256);
    hi = 76 * k / 256;
  } else if (video) {
    lo = -76, hi = 76;
  } else if (!idle) {
    lo = comp == 0 ? -76 : -38, hi = comp == 0 ? 76 : 38;
  } else if (isDiag && live.m_factors.sceneDetection != 0) {
    lo = comp == 0 ? -76 : -38, hi = comp == 0 ? 75 : 36;
  } else if (isDiag) {
    lo = comp == 0 ? -38 : -19, hi = comp == 0 ? 25 : 12;
  } else {
    lo = comp == 0 ? -76 : -19, hi = comp == 0 ? 75 : 12;
  }
  // e is the error of the frame as metered; r is what this frame's filtered EV still leaves.
  const int32_t e = int32_t{d} - comp;
  const int32_t r = int32_t{b} - result - comp;
  bool converged = false;
  auto within = [&](int32_t div) { return lo / div <= r && r <= hi / div; };
  if (e < lo || e > hi) {
    converged = false;
  } else if (wasConverged) {
    converged = true;
    // A converged exposure with a fast filter holds the EV in force, so errors inside the band do
    // not move it.
    if (fast) result = c;
  } else {
    if (video) {
      converged = within(6);
    } else {
      // Reaching convergence is stricter than keeping it. With a band of -76..75 and 2000 in
      // force, a delta of 60 is inside the band; if the filter gives 2030, r is 30, inside
      // -38..37, and the exposure converges. An r of 50 would not do, except during a flash
      // sequence or a valid touch, where the full band is enough.
      converged = within(diagram == 32 || diagram == 49 || diagram == 50 ? 8 : 2);
      if (!idle && within(1)) converged = true;
      if (TouchAeOn() && TouchValid(entry) && within(1)) converged = true;
    }
    if (converged) v.startupFlag = 0;
  }
  st->m_live.previousConverged = wasConverged;
  live.m_factors.converged = converged;
  v.lastRemainingError = S16(r);
  if (SAeDebugInfo* dbg = Debug()) dbg->remainingEvError = S16(r);
  v.rawEv = b;
  v.lastDeltaEv = d;
  st->m_rings.evError.Push(S16(r));
  if (idle) {
    v.flashEv = b;
    st->m_live.flashLuminanceSnapshot = MeteredLuminance();
  } else {
    // During a flash sequence the EV follows the luminance change since the last idle frame: a
    // snapshot of 2000 and 2100 now add 100.
    v.flashEv = S16(b + MeteredLuminance() - st->m_live.flashLuminanceSnapshot);
  }
  // Returns before the pushes below, because processRtHdr fills the main set itself; the rings
  // must advance once per frame, or the EV in force no longer matches the statistics.
  if (RtHdrFrame() && idle && !ManualMode()) {
    if (v.startupFlag && v.startupCounter > 20) v.startupFlag = v.startupCounter = 0;
    const int16_t out = processRtHdr(st, false);
    if (SAeDebugInfo* dbg = Debug()) {
      dbg->shortHeldEv = st->m_short.heldEv;
      dbg->longHeldEv = st->m_long.heldEv;
    }
    return out;
  }
  // Ends start-up after more than 20 counted frames even if the exposure has not converged.
  if (v.startupFlag && v.startupCounter > 20) {
    v.startupFlag = v.startupCounter = 0;
    ResetSet(&st->m_main, result, b);
  } else if (fast && converged) {
    // The held EV fills the whole set, so older EVs from the approach cannot come back as the EV
    // in force.
    ResetSet(&st->m_main, result, b);
  } else {
    st->m_main.lvRing.Push(b);
    st->m_main.evRing.Push(result);
  }
  // Keeps the short and long sets level with the main one, so a later real-time HDR frame starts
  // from this EV.
  FrameBuffer::ResetBuffer(&st->m_short.buffers, result, b);
  FrameBuffer::ResetBuffer(&st->m_long.buffers, result, b);
  st->m_short.heldRawEv = b;
  st->m_short.heldEv = st->m_short.heldEvCopy = result;
  st->m_long.heldRawEv = b;
  st->m_long.heldEv = result;
  st->m_long.heldEvCopy = S16(result + st->m_live.longOffset);
  v.evInForceShort = v.evInForceLong = v.evInForce;
  if (SAeDebugInfo* dbg = Debug()) {
    dbg->shortHeldEv = result;
    dbg->longHeldEv = st->m_long.heldEv;
  }
  return result;
}

// Start-up convergence: the EV may fall by up to 1536 per frame, against 1152 on the normal path,
// and outside manual mode the filter runs at 240. Returns the EV and the raw EV packed in one
// word.
int32_t processFastAe(CState* st, int16_t a, int16_t b) {
  SStateValues& v = st->m_values;
  const SExposureProperty* exp = Exposure();
  const int32_t evp = EvpOf(st);
  const int16_t f0 = CExposure::ClipLiveviewEv(0, a, b, evp);
  const int16_t inForce = InForce(st->m_main.evRing);
  const int16_t limited = Min(Max(f0, inForce - 1536), 12800);
  int16_t f;
  if (exp && exp->rtHdrFastAe == 1) {
    if (RtHdrFrame()) {
      if (v.liveFrameCount < 2) v.fastAeSeedEv = CExposure::ClipLiveviewEv(0, f0, Max(b, 1536), evp);
      const int16_t e = st->m_main.filter.PushAndFilter(limited, 240);
      // process counts before calling, so the seed is taken on frame 1. Frames 1 to 3 refill the
      // sets with it and return it; the filtered EV takes over on frame 4.
      if (v.liveFrameCount <= 3) {
        const int16_t seed = v.fastAeSeedEv;
        ResetSet(&st->m_main, seed, seed);
        FrameBuffer::ResetBuffer(&st->m_short.buffers, seed, seed);
        FrameBuffer::ResetBuffer(&st->m_long.buffers, seed, seed);
        v.flashEv = seed;
        return Packed(seed, seed);
      }
      f = e;
      ++v.startupCounter;
    } else {
      ++v.startupCounter;
      f = limited;
      // Counts 1 and 2 use the limited target directly, count 3 restarts the sets at it, and from
      // 4 on the filter carries on from there.
      if (v.startupCounter >= 4) f = st->m_main.filter.PushAndFilter(f, 240);
      if (v.startupCounter == 3) {
        ResetSet(&st->m_main, f, b);
        FrameBuffer::ResetBuffer(&st->m_short.buffers, f, b);
        FrameBuffer::ResetBuffer(&st->m_long.buffers, f, b);
        return Packed(f, b);
      }
    }
  } else {
    f = ManualMode() ? st->m_main.filter.PushAndFilter(f0, 256)
                     : st->m_main.filter.PushAndFilter(limited, 240);
    ++v.startupCounter;
  }
  const bool lowLightFlash = v.exposure[CExposure::kLiveview].m_factors.lowLightMode == 16 &&
                             v.flashState != kFlashIdle;
  if (RtHdrFrame() && !lowLightFlash) {
    if (v.startupCounter < 8) {
      st->m_main.lvRing.Push(b);
      st->m_main.evRing.Push(f);
      st->m_main.delayRing.Push(f);
      FrameBuffer::ResetBuffer(&st->m_short.buffers, f, b);
      FrameBuffer::ResetBuffer(&st->m_long.buffers, f, b);
      st->m_short.heldRawEv = st->m_long.heldRawEv = b;
      st->m_short.heldEv = st->m_long.heldEv = f;
    } else {
      // With rtHdrFastAe at 1 the long exposure gets its own step; otherwise fast mode makes it a
      // copy of the short one.
      processRtHdr(st, !(exp && exp->rtHdrFastAe == 1));
    }
    if (v.startupFlag && v.startupCounter > 20) v.startupFlag = v.startupCounter = 0;
    v.flashEv = v.rawEv = st->m_short.heldRawEv;
    return Packed(st->m_short.heldEv, st->m_short.heldRawEv);
  }
  if (v.startupFlag && v.startupCounter > 20) {
    v.startupFlag = v.startupCounter = 0;
    ResetSet(&st->m_main, f, b);
  } else {
    st->m_main.lvRing.Push(b);
    st->m_main.evRing.Push(f);
    st->m_main.delayRing.Push(f);
  }
  FrameBuffer::ResetBuffer(&st->m_short.buffers, f, b);
  FrameBuffer::ResetBuffer(&st->m_long.buffers, f, b);
  st->m_short.heldRawEv = st->m_long.heldRawEv = b;
  st->m_short.heldEv = st->m_short.heldEvCopy = st->m_long.heldEv = f;
  st->m_long.heldEvCopy = S16(f + st->m_live.longOffset);
  v.rawEv = v.flashEv = b;
  return Packed(f, b);
}

// Ends a frame of a real-time HDR set: a converged fast set restarts its
// buffers at the new EV, any other frame pushes its rings; the set keeps the
// frame's step, target and EV.
void CommitRtHdrSet(SRtHdrSet& set, CExposure& live, bool restart, bool converged, int16_t ev,
                    int16_t target, int16_t step) {
  if (restart) {
    ResetSet(&set.buffers, ev, target);
  } else {
    set.buffers.lvRing.Push(target);
    set.buffers.evRing.Push(ev);
  }
  live.m_factors.converged = converged;
  set.lastStep = step;
  set.heldRawEv = target;
  set.heldEv = set.heldEvCopy = ev;
}

// Converges the short exposure: the delta is added to the short EV in force, the target is kept in
// a window around the raw EV, and the result is clipped, filtered and committed. Returns the step
// from the EV in force to the target.
int16_t processShortRtHdr(CState* st, int16_t delta, bool fast) {
  SStateValues& v = st->m_values;
  SRtHdrSet& sh = st->m_short;
  const SControlProperty* ctl = Control();
  SAeDebugInfo* dbg = Debug();
  const int16_t comp = Comp();
  const bool video = Video();
  const int16_t inForce = InForce(sh.buffers.evRing);
  v.evInForceShort = inForce;
  const int16_t raw = v.rawEv;
  int32_t s1 = 0, s2 = 0, s3 = 0, s4 = 0;
  if (dbg) {
    dbg->shortStepRawEv = raw;
    dbg->shortStepEvInForce = S16(delta + inForce);
    s1 = dbg->faceDeltaEv, s2 = dbg->touchDeltaEv, s3 = dbg->rtHdrFaceTerm, s4 = dbg->rtHdrFaceWidthShare;
  }
  // The weight ramps from 0 at 28 to 256 at 32: a share of 30 gives 64 * 30 - 1792 = 128, half
  // weight.
  const int32_t g = s4 < 28 ? 0 : (s4 > 32 ? 256 : 64 * s4 - 1792);
  // m is never positive, so the face and touch terms can only pull the window down. Deltas of -90
  // and -60 with s3 at 0 give -30 - 30 = -60, which lowers the lower bound by 30 and the upper one
  // by 60.
  const int32_t m = Min(s1 / 3 + s2 / 2 + (s3 < 0 ? (Max(s3, -25) * g >> 8) : 0), 0);
  const int16_t target = Min(Max(raw + m / 2 - Scalar(34), delta + inForce), raw + m + Scalar(33));
  RestartOnMeteringModeChange(st, &sh.buffers, S16(target - comp), target);
  const int16_t t = CExposure::ClipLiveviewEv(0, S16(target - comp), target, EvpOf(st));
  const int16_t step = S16(target - inForce);
  int16_t ev;
  int16_t speed;
  if (video) {
    speed = fast ? int16_t{240} : (ctl ? ctl->shortVideoSpeed : int16_t{256});
    ev = sh.buffers.video.PushAndFilter(t, speed);
  } else {
    speed = fast ? int16_t{240} : (ctl ? ctl->rtHdrShortSpeed : int16_t{256});
    ev = sh.buffers.filter.PushAndFilter(Min(Max(t, inForce - 1152), 12800), speed);
  }
  const bool fast2 = speed < 256;
  const int32_t band = video ? 76 : 38;
  const int32_t err = int32_t{step} - comp;
  CExposure& shortLive = sh.exposure[0];
  bool converged = false;
  if (err >= -band && err <= band) {
    if (shortLive.m_factors.converged) {
      converged = true;
      if (fast2) ev = inForce;
    } else {
      // Reaching convergence needs the filtered EV close to the target: for stills a step of 30
      // fits the band of 38, but at most 7 may remain. Once converged, the band alone decides.
      const int32_t rest = int32_t{target} - comp - ev;
      const int32_t tol = video ? 15 : 7;
      converged = rest >= -tol && rest <= tol;
    }
  }
  CommitRtHdrSet(sh, shortLive, fast2 && converged, converged, ev, target, step);
  return step;
}

// Converges the long exposure against the short one, so it has to run after processShortRtHdr,
// whose held values of this frame it reads. The long EV always ends between the short held EV less
// the table gap and the short held EV itself.
int16_t processLongRtHdr(CState* st, int16_t delta, bool fast) {
  SStateValues& v = st->m_values;
  SRtHdrSet& lg = st->m_long;
  const SRtHdrSet& sh = st->m_short;
  const SControlProperty* ctl = Control();
  SAeDebugInfo* dbg = Debug();
  const int16_t comp = Comp();
  const bool video = Video();
  const int16_t inForce = InForce(lg.buffers.evRing);
  const int16_t shortInForce = InForce(sh.buffers.evRing);
  const int16_t raw = v.rawEv;
  const int16_t Q = sh.heldEv, P = sh.heldEvCopy, R = sh.heldRawEv;
  const int32_t dq = int32_t{Q} - raw;
  int32_t o;
  if (dq < 102) o = 102;
  else if (dq > 460) o = 0;
  else if (dq <= 179) o = Utility::LinearInterpolationVar(S16(dq), 102, 102, 179, 76);
  else if (dq <= 358) o = Utility::LinearInterpolationVar(S16(dq), 179, 76, 358, 51);
  else o = Utility::LinearInterpolationVar(S16(dq), 358, 51, 460, 0);
  const int32_t s1 = dbg ? dbg->faceDeltaEv : 0;
  // The lower bound drops further the closer the short EV is to the raw one. With dq at 179, o is
  // 76, and a face delta of 0 lowers the bound by 76; a face delta of 256 or more lowers it by
  // nothing.
  const int32_t c = Min(o * (s1 - 256) / 256, 0) + raw - Scalar(35);
  // The delta is applied to the short set's held EV, and the short raw target R caps the result.
  const int16_t target = Min(R, Min(Max(c, delta + P), raw + Scalar(36)));
  RestartOnMeteringModeChange(st, &lg.buffers, S16(target - comp), target);
  const int16_t E = CExposure::ClipLiveviewEv(0, S16(target - comp), target, EvpOf(st));
  int16_t speed;
  int16_t F;
  if (video) {
    speed = fast ? int16_t{240} : (ctl ? ctl->longVideoSpeed : int16_t{256});
    F = lg.buffers.video.PushAndFilter(E, speed);
  } else {
    speed = fast ? int16_t{240} : (ctl ? ctl->longSpeed : int16_t{256});
    F = lg.buffers.filter.PushAndFilter(Min(Max(E, inForce - 1152), 12800), speed);
  }
  const bool fast2 = speed < 256;
  const int16_t I = Min(Max(Q - Scalar(33) - Scalar(35), F), Q);
  // Gap of the long exposure below the short one by the short EV in force.
  struct Pt {
    int16_t x, y;
  };
  static constexpr Pt kVideo[] = {{857, 0}, {1149, 76}, {2301, 614}, {2859, 1024}};
  static constexpr Pt kStill[] = {{0, 0},      {281, 51},   {601, 307},   {870, 435},
                                  {1331, 499}, {1536, 601}, {1930, 627},  {2048, 716},
                                  {2442, 985}, {2859, 1024}};
  const Pt* pts = video ? kVideo : kStill;
  const int n = video ? 4 : 10;
  int16_t J;
  // Beyond the table the end values hold. In video, a short EV below 857 has a gap of 0, which
  // pins the long EV to the short one; 1725, halfway between 1149 and 2301, gives 76 + 538 / 2 =
  // 345.
  if (shortInForce < pts[0].x) J = pts[0].y;
  else if (shortInForce > pts[n - 1].x) J = pts[n - 1].y;
  else {
    int i = 1;
    while (i < n - 1 && pts[i].x < shortInForce) ++i;
    J = Utility::LinearInterpolationVar(shortInForce, pts[i - 1].x, pts[i - 1].y, pts[i].x, pts[i].y);
  }
  const int16_t L = S16(Q - J);
  const int16_t step = S16(target - inForce);
  int16_t ev;
  int32_t rest, stepErr;
  // When the floor L applies, convergence is judged by the gap less compensation, not by the
  // distance to the target.
  if (I < L) {
    ev = L;
    rest = stepErr = int32_t{J} - comp;
  } else {
    ev = I;
    rest = int32_t{target} - I - comp;
    stepErr = int32_t{step} - comp;
  }
  const int32_t band = video ? 76 : 38;
  CExposure& longLive = lg.exposure[0];
  bool converged = false;
  if (stepErr >= -band && stepErr <= band) {
    if (longLive.m_factors.converged) {
      converged = true;
      // The short EV may have moved since the last frame, so the held EV is still forced into
      // L..Q.
      if (fast2) ev = Min(Q, Max(inForce, L));
    } else {
      const int32_t tol = video ? 15 : 7;
      converged = rest >= -tol && rest <= tol;
    }
  }
  CommitRtHdrSet(lg, longLive, fast2 && converged, converged, ev, target, step);
  lg.curveOffset = J;
  if (dbg) dbg->shortStepTarget = target;
  return step;
}

// Takes both deltas from one metering call, the short one in the low half and the long one in the
// high half, and runs the short step first because the long one depends on it. In fast mode the
// long set copies the short one. The main set then follows the short exposure, whose EV is
// returned.
int16_t processRtHdr(CState* st, bool fast) {
  SStateValues& v = st->m_values;
  SRtHdrSet& sh = st->m_short;
  SRtHdrSet& lg = st->m_long;
  const uint32_t packed = st->m_metering.GetRtHdrDeltaEv(InForce(sh.buffers.lvRing),
                                                         InForce(lg.buffers.lvRing), fast);
  processShortRtHdr(st, Fix::LowHalf(packed), fast);
  const bool shortConverged = sh.exposure[0].m_factors.converged != 0;
  if (!fast) {
    processLongRtHdr(st, Fix::HighHalf(packed), false);
  } else {
    if (shortConverged) {
      ResetSet(&lg.buffers, sh.heldEv, sh.heldRawEv);
    } else {
      lg.buffers.lvRing.Push(sh.heldRawEv);
      lg.buffers.evRing.Push(sh.heldEv);
      lg.buffers.delayRing.Push(sh.heldEv);
    }
    lg.lastStep = 0;
    lg.exposure[0].m_factors.converged = sh.exposure[0].m_factors.converged;
    lg.heldRawEv = sh.heldRawEv;
    lg.heldEv = sh.heldEv;
    lg.heldEvCopy = sh.heldEvCopy;
    lg.curveOffset = 0;
  }
  // A converged short exposure restarts the main set at its values; the raw
  // EV stays the frame's own.
  if (shortConverged) {
    FrameBuffer::ResetBuffer(&st->m_main, sh.heldEv, sh.heldRawEv);
    return sh.heldEv;
  }
  st->m_main.lvRing.Push(sh.heldRawEv);
  st->m_main.evRing.Push(sh.heldEv);
  st->m_main.delayRing.Push(sh.heldEv);
  v.rawEv = sh.heldRawEv;
  return sh.heldEv;
}

void getRoiAverageLuminance(CState* st) {
  const CParamKeeper* pk = CParamKeeper::GetInstance();
  const SInternalStats* stats = pk ? pk->GetInternalStats() : nullptr;
  const SMeteringProperty* m = Metering();
  const SAeSceneArea* area = Scene();
  const SExposureProperty* e = Exposure();
  if (stats == nullptr || m == nullptr || area == nullptr) return;
  const SS16Table& zoomClass = m->tables[7];
  const SS16Table& classMap = area->meteringPatch[2];
  const SS16Table& weights = area->algorithm.classWeights;
  if (!zoomClass.data || zoomClass.count < 256 || !classMap.data || classMap.count < 256 ||
      !weights.data)
    return;
  const bool wide = st->m_values.sensorNumber == 0;
  int32_t z = 0;
  if (wide && e) {
    const int32_t zoom = e->zoom;
    // At zoom 100, Z is 200 and z is (64 - 32) * 0.25 + 0.5 = 8.5, cut to 8, so cells need a class
    // above 8. Outside 100 to 199 Z is 100 and z is 0, so a positive class is enough.
    const float Z = zoom >= 100 && zoom <= 199 ? static_cast<float>(300 - zoom) : 100.0f;
    z = static_cast<int32_t>((64.0f - 6400.0f / Z) * 0.25f + 0.5f);
  }
  int64_t sum = 0, wsum = 0;
  for (int i = 0; i < 256; ++i) {
    if (zoomClass.data[i] <= z) continue;
    const int16_t cls = classMap.data[i];
    const int32_t w = cls >= 0 && cls < weights.count ? weights.data[cls] : 0;
    sum += int64_t{stats->y[i]} * w;
    wsum += w;
  }
  // No weighted cell gives 1, and the clamp keeps the mean from 0, which has no logarithm.
  int64_t mean = wsum > 0 ? sum / wsum : 1;
  mean = Clamp<int64_t>(mean, 1, 4095);
  const int16_t y = S16(Fix::Log2(static_cast<uint32_t>(mean)));
  st->m_live.roiLuminance = y;
  if (!wide) {
    st->m_live.wideTeleRoiDiff = 0;
    return;
  }
  CContext* c = Ctx();
  const CState* tele = c ? c->m_pcState[kTele] : nullptr;
  const SAeDebugInfo* teleDbg = c ? c->m_psDebugInfo[kTele] : nullptr;
  const int32_t teleLum = teleDbg ? teleDbg->measuredLogY : 0;
  const int32_t teleRoi = tele ? tele->m_live.roiLuminance : 0;
  // Compares how far each camera's region lies from its own metered luminance. Tele at 2000 with a
  // region of 1900 and wide at 2100 with 2050 give 100 - 50 = 50; isNeedFusion accepts up to 512
  // either way.
  st->m_live.wideTeleRoiDiff = S16(teleLum + y - teleRoi - MeteredLuminance());
  if (SAeDebugInfo* d = Debug()) d->wideTeleRoiDiff = st->m_live.wideTeleRoiDiff;
}

bool isNeedFusion(CState* st) {
  const SStateValues& v = st->m_values;
  const SExposureProperty* e = Exposure();
  if (e == nullptr) return false;
  const int16_t diff = st->m_live.wideTeleRoiDiff;
  return e->zoom >= 201 && e->zoom <= 299 && v.flashState == kFlashIdle && !v.realLlHdr &&
         !st->m_live.mfHdr && !TouchValid(Entry()) && v.motionFlag == 0 && diff >= -512 &&
         diff <= 512 && v.rawEv >= 1536 && e->evCompTableFlag == 1;
}

void calcIsNeedFusion(CState* st) {
  if (st->m_values.sensorNumber != 0) return;
  auto& ring = st->m_rings.fusion;
  ring.Push(isNeedFusion(st));
  int32_t set = 0;
  for (uint16_t i = 0; i < ring.Length(); ++i) set += ring.m_items[i];
  // Up to five misses in the ring are tolerated, so the flag does not flip on a single frame.
  const uint8_t flag = set >= ring.Length() - 5;
  st->m_values.dualFusion = flag;
  if (CState* tele = StateOf(kTele)) tele->m_values.dualFusion = flag;
}

int32_t process(CState* st) {
  SStateValues& v = st->m_values;
  const SExposureProperty* exp = Exposure();
  const SMeteringProperty* met = Metering();
  const int16_t a = InForce(st->m_main.evRing);
  const int16_t lv = InForce(st->m_main.lvRing);
  const int16_t delta = st->m_metering.GetDeltaEv(lv);
  const int16_t comp = Comp();
  v.evInForce = v.evInForceShort = v.evInForceLong = a;
  v.compInForce = comp;
  if (v.liveFrameCount < 20) ++v.liveFrameCount;
  // The delta belongs to the EV the statistics were taken under. Adding it to the newest EV would
  // correct the same error again while earlier corrections still wait in the ring.
  const int16_t ev = S16(a + delta);
  const int32_t diagram = Diagram();
  if (v.startupFlag && diagram == 4 && !(exp && exp->video == 1)) {
    const int32_t r = processFastAe(st, S16(ev - comp), ev);
    if (met && met->rtHdrThisFrame == 0) st->m_live.fastAeMarker = 1;
    st->m_live.evCompTableFlagCopy = exp ? exp->evCompTableFlag : 0;
    return r;
  }
  const int16_t out = processNormalAe(st, S16(ev - comp), ev, a, delta);
  if (diagram == 4 || diagram == 3 || diagram == 39 || Video() || v.sdkAppInfo != 0) {
    v.motionFlag = 0;
  } else {
    st->m_metering.m_algorithm.CalcMotionStrength(Entry());
    getRoiAverageLuminance(st);
  }
  // Has to follow the branch above, which updates the region difference and clears the motion flag
  // that isNeedFusion reads.
  calcIsNeedFusion(st);
  const SAeEntry* entry = Entry();
  st->m_rings.motion.Push(entry ? S16(entry->motionIndicator) : int16_t{0});
  return out;
}

void leave(CState* st, CState::EId) {
  SStateValues& v = st->m_values;
  const SExposureProperty* exp = Exposure();
  if (v.flashState == kFlashIdle || v.flashState > kFlashPreFlashLatched) {
    // A live view left within its first 19 frames takes the first point's EV, but no less than the
    // raw EV less compensation: 1000 against 1500 - 100 gives 1400. The three sets and the held
    // EVs all start from it.
    if (v.liveFrameCount <= 19 && exp && exp->evCompTableFlag) {
      Ctx()->GetExpFactor(0, 0);
      v.startupFlag = 0;
      const int16_t e0 = FirstPointEv();
      const int16_t floor = S16(v.rawEv - Comp());
      const int16_t ev = e0 < floor ? floor : e0;
      for (SFrameBuffers* set : {&st->m_main, &st->m_short.buffers, &st->m_long.buffers})
        FrameBuffer::ResetBuffer(set, ev, v.rawEv);
      v.returnedEv = ev;
      st->m_short.heldEv = st->m_long.heldEv = ev;
      st->m_short.heldRawEv = st->m_long.heldRawEv = v.rawEv;
    } else {
      FrameBuffer::ResetBuffer(&st->m_main, v.returnedEv, v.rawEv);
      FrameBuffer::ResetBuffer(&st->m_short.buffers, st->m_short.heldEv, st->m_short.heldRawEv);
      FrameBuffer::ResetBuffer(&st->m_long.buffers, st->m_long.heldEv, st->m_long.heldRawEv);
    }
  }
  // The stop state averages this ring, so filling it with the compensation in force means no EV
  // change until the host changes the compensation.
  st->m_rings.offsetEv.Fill(v.compInForce);
}

}  // namespace CLiveview

namespace CFlashPrep {

int32_t process(CState* st) {
  QvAE_ConvergenceSpeed_set(160, 160);
  Ctx()->GetExpFactor(kValueNoFlash, 0);
  st->m_metering.SetNonFlashEntry();
  // Kept in the pre-flash exposure object, which CalcPreFlashExposureFactors uses when the main
  // flash is worked out.
  st->m_values.exposure[CExposure::kPreFlash].m_flashCondition = st->m_metering.GetPreFlashCondition();
  return S16(st->m_values.rawEv - Comp());
}

// ChangeFlashState sends kFlashSeqEnd after one process call, so under its drive this state lasts
// for that call; live view then runs on with the flash state latched.
void flash(CState*, EFlashSeq seq) {
  if (seq == kFlashSeqEnd) {
    Ctx()->ChangeState(CState::kLiveview);
    Ctx()->SetZornaFlashState(kFlashPreFlashLatched);
  } else if (seq == kFlashSeqMainFlash) {
    Ctx()->ChangeState(CState::kFlashMain);
  }
}

}  // namespace CFlashPrep

namespace CFlashMain {

int32_t process(CState* st) {
  SStateValues& v = st->m_values;
  CContext* c = Ctx();
  const SExposureFactors* no = c->CalcNoFlashExposureFactors();
  const SExposureFactors* pre = c->CalcPreFlashExposureFactors();
  v.flashState = kFlashPreFlashLatched;
  st->m_metering.FindPreFlashMaxCluster(&v.flashStats);
  const int32_t n = v.flashStats.mainFlashWait;
  const bool rtHdr = RtHdrFrame();
  int32_t d = Scalar(rtHdr ? 9 : 7);
  int32_t h = Scalar(rtHdr ? 10 : 8);
  const int16_t comp = Comp();
  // Strong positive compensation lengthens both waits: 256 adds (2560 - 1280) / 128 = 10.
  if (comp >= 129) {
    d += (10 * comp - 1280) / 128;
    h += (10 * comp - 1280) / 128;
  }
  const SExposureFactors& live = v.exposure[CExposure::kLiveview].m_factors;
  const SAeSceneArea* area = Scene();
  int32_t firstBv = 0;
  if (area && area->evProgram.m_tableHeader.count > 0) {
    const SEvpPoint& p = area->evProgram.m_points[0];
    firstBv = int32_t{p.av} + p.tv - p.sv;
  }
  const int32_t gain = int32_t{pre->bv} - no->bv;
  // Past d calls, a scene darker than the program's first point or a converged live view is
  // enough. At d, a pre-flash gain of 13 to 101 with a no-flash Bv above -332 also is. Past h the
  // flash goes ahead regardless, which bounds the wait, and manual mode does not wait. Otherwise
  // the last EV is returned and the wait counted up.
  const bool ready = (n > d && live.bv < firstBv) || (n > d && live.converged) ||
                     (n >= d && no->bv > -332 && gain >= 13 && gain < 102) || n > h || ManualMode();
  if (!ready) {
    v.flashStats.mainFlashWait = static_cast<uint8_t>(n + 1);
    return v.returnedEv;
  }
  c->FlashExposureFactorsNor(0);
  const SFlashCondition cond = st->m_metering.GetMainFlashExposureFactors(no, pre, &v.flashStats);
  v.exposure[CExposure::kStill].m_flashCondition = cond;
  v.flashState = kFlashMainReady;
  if (SAeDebugInfo* dbg = Debug()) {
    dbg->mfNoFlashTv = no->tv;
    dbg->mfNoFlashSv = no->sv;
    dbg->mfPreFlashTv = pre->tv;
    dbg->mfPreFlashSv = pre->sv;
    dbg->mfPreFlashBv = pre->bv;
    dbg->mfConditionTv1 = cond.tv;
    dbg->mfConditionSv1 = cond.sv;
    dbg->mfConditionTv2 = cond.tv2;
    dbg->mfConditionSv2 = cond.sv2;
    dbg->mfLatchedY[0] = static_cast<int16_t>(v.flashStats.noFlashY);
    dbg->mfLatchedY[1] = static_cast<int16_t>(v.flashStats.preFlashY);
    dbg->mfConditionEvDiff = cond.svExcess;
    // Pending: flash algorithm (flash-statistics values at +72..+78 and +96).
    dbg->mfFramesWaited = S16(n);
  }
  // Runs last, once the flash condition and the debug block have taken their values from
  // flashStats.
  c->InitialFlashStaticsInfo(kCurrent);
  return v.returnedEv;
}

}  // namespace CFlashMain

namespace CStop {

bool Panorama() {
  const int32_t d = Diagram();
  const SMeteringProperty* m = Metering();
  return (d == 37 || d == 45) && m && m->meteringMode == kMeteringAverage;
}

// Holds the EVs in force while stopped, moved just by compensation changes and, in panorama, by
// the averaged metering delta. The outcome is kept in stopEv for leave.
int32_t process(CState* st) {
  SStateValues& v = st->m_values;
  const SExposureProperty* exp = Exposure();
  const int16_t comp = Comp();
  const int16_t mainInForce = InForce(st->m_main.evRing);
  st->m_live.stopHoldEv = mainInForce;
  auto& offset = st->m_rings.offsetEv;
  offset.Push(comp);
  int32_t f = comp;
  // Averaging spreads a compensation change over the ring's length; otherwise it applies at once.
  // With 0 in force, a new compensation of 128 gives a diff of -128, so 2000 becomes 1872.
  if (v.flashState <= kFlashPreFlashLatched && exp && exp->evCompTableFlag) {
    const uint16_t n = offset.Length();
    int32_t sum = 0;
    for (uint16_t i = 0; i < n; ++i) sum += offset.m_items[i];
    f = n ? sum / n : comp;
  }
  const int16_t diff = S16(v.compInForce - f);
  const int16_t shortInForce = InForce(st->m_short.buffers.evRing);
  st->m_short.heldEv = S16(shortInForce + diff);
  st->m_long.heldEv = S16(InForce(st->m_long.buffers.evRing) + diff);
  const int16_t lv = InForce(st->m_main.lvRing);
  st->m_metering.GetDeltaEvStopState(lv);
  int32_t g = 0;
  if (Panorama()) {
    auto& pano = st->m_rings.panorama;
    pano.Push(st->m_metering.GetDeltaEvPanorama(lv));
    int32_t sum = 0;
    for (uint16_t i = 0; i < pano.Length(); ++i) sum += pano.m_items[i];
    g = pano.Length() ? sum / pano.Length() : 0;
    st->m_short.heldEvCopy = S16(shortInForce + diff);
    st->m_long.heldEvCopy = S16(st->m_short.heldEvCopy + st->m_live.longOffset);
  }
  v.stopEv[0] = S16(mainInForce + diff + g);
  v.stopEv[1] = S16(st->m_short.heldEv + g);
  v.stopEv[2] = S16(st->m_long.heldEv + g);
  v.stopFlag = 1;
  return v.stopEv[0];
}

void leave(CState* st, CState::EId) {
  SStateValues& v = st->m_values;
  const bool video = Video();
  SFrameBuffers* sets[3] = {&st->m_main, &st->m_short.buffers, &st->m_long.buffers};
  for (SFrameBuffers* set : sets) {
    if (video) FrameBuffer::ResetVideoFilterEv(&set->video, set->evRing, 0);
    else FrameBuffer::ResetFilterEv(&set->filter, 0);
  }
  // stopFlag is set by process, so a stop left before its first frame has no EVs to restore and
  // skips this refill.
  if (v.stopFlag) {
    const int16_t raws[3] = {v.rawEv, st->m_short.heldRawEv, st->m_long.heldRawEv};
    for (int i = 0; i < 3; ++i) {
      if (video) FrameBuffer::ResetVideoBuffer(sets[i], v.stopEv[i], raws[i]);
      else FrameBuffer::ResetBuffer(sets[i], v.stopEv[i], raws[i]);
    }
  }
  v.stopFlag = 0;
  if (Panorama()) st->m_rings.panorama.Fill(0);
}

}  // namespace CStop

}  // namespace QvAe::State
