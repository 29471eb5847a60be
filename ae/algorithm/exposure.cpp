// Exposure decisions: factors along the EV program with the frame-rate and
// flicker limits, the real-time HDR short and long blocks, the capture flags,
// and the host's flicker and super-night helpers.
#include <climits>
#include <cstddef>
#include <cstring>
#include <initializer_list>

#include "ae_access.h"
#include "ae_core/flash_core.h"
#include "ae_core/liveview_words.h"

namespace QvAe {

using namespace Access;

namespace {

// Turns each exposure's target into a shutter value Tv and a gain Sv along an EV program, then
// decides flash, low-light code, HDR and scene code from the result. The factor methods run the
// program first, then the frame-rate floor, then the flicker step, each trading Tv against Sv. The
// decision methods share the context state: rings of recent frames and hysteresis flags that must
// be updated once per frame. Their order matters, since the flash decision feeds the low-light
// code, and that code feeds the HDR and scene decisions. The External helpers apply the flicker
// step and the night curves to Tv and Sv values handed in by the host.
bool InFlashSequence() {
  const int32_t f = FlashState();
  return f >= 1 && f <= 5;
}

// One state shorter than InFlashSequence: state 5 no longer forces the flash decision or low-light
// code 2, but it still freezes the HDR decision in updateIsNeedHdr.
bool InPreFlashSequence() {
  const int32_t f = FlashState();
  return f >= 1 && f <= 4;
}

bool OneOf(int32_t v, std::initializer_list<int32_t> set) {
  for (int32_t x : set)
    if (v == x) return true;
  return false;
}

// The flicker-safe table of a mode: 50 Hz for mode 1, 60 Hz otherwise.
const SS16Table* FlickerTable(int32_t mode, eDualSensor s) {
  const SAeSceneArea* a = Scene(s);
  if (a == nullptr) return nullptr;
  return mode == 1 ? &a->flicker50 : &a->flicker60;
}

// Moves tv up to the next flicker-safe step, gain making up the difference.
// Tables with fewer than two entries, a Tv outside the table and a saturated
// manual gain leave the values as they are.
void StepToFlickerSafe(const SS16Table* t, int16_t* tv, int16_t* sv, bool flag, eDualSensor s) {
  // A step needs two entries to lie between, and the test of t->data[n - 2] below relies on this
  // minimum.
  if (t == nullptr || t->data == nullptr || t->count < 2) return;
  const uint16_t n = t->count;
  // Both ends are excluded: a Tv equal to the first or last entry already sits on a table step.
  // The comparison relies on ascending entries.
  if (*tv >= t->data[n - 1] || *tv <= t->data[0]) return;
  const SExposureProperty* e = Exposure(s);
  // With manual ISO at or above 2560 - svOffset, gain is not used to pay for a shorter shutter.
  // When flag is false, this exemption applies only to a Tv above the second-last entry; lower
  // values are still stepped.
  if (e && e->manualIsoFlag == 1 && e->manualSv >= 2560 - e->svOffset &&
      (flag || *tv > t->data[n - 2]))
    return;
  Flash::StepToFlickerSafe(t->data, n, tv, sv);
}

// A night capture's Tv and Sv from the fold h = Sv - Tv + 768: segments of
// constant Tv (h - k, tv) and constant Sv (sv, c - h).
struct SNightRow {
  int16_t upTo;  // last h of the row; the final row takes every h above the one before
  bool svFixed;
  int16_t a, b;  // svFixed: Sv = a, Tv = b - h; else Sv = h - a, Tv = b
};

// Host values at the ends of the s16 range fold to h up to 34560; results
// beyond the range are held at its ends.
int16_t SaturatedS16(int32_t v) { return Clamp<int32_t>(v, INT16_MIN, INT16_MAX); }

// Redistributes Tv and Sv while keeping Sv - Tv constant, so the overall exposure is unchanged.
// Example on kNightWide: Tv 900, Sv 1200 gives sv1 1024, tv1 724, h 1068; row 0 then yields Sv
// 1068, Tv 768, and the difference is 300 before and after.
template <size_t N>
void ApplyNightRows(const SNightRow (&rows)[N], int16_t* tv, int16_t* sv) {
  const int32_t svIn = *sv;
  const int32_t sv1 = svIn < 1024 ? svIn : 1024;
  // Gain above 1024 is moved into the shutter first, so the fold starts from a normalised pair; a
  // Sv of 1024 or less leaves Tv as it came.
  const int32_t tv1 = svIn <= 1024 ? *tv : SaturatedS16(*tv - svIn + 1024);
  // Shutters still at 768 or above after normalising need no night row. The pair is written back
  // with Sv capped at 1024, so the outputs can change even on this early exit.
  if (tv1 >= 768) {
    *tv = S16(tv1);
    *sv = S16(sv1);
    return;
  }
  // The 768 offset makes h equal to Sv at the point where Tv is 768, which is where every table's
  // first row begins.
  const int32_t h = sv1 - tv1 + 768;
  // The search stops at the last row even when h exceeds its limit, so the index cannot run past
  // the table.
  size_t i = 0;
  while (i + 1 < N && h > rows[i].upTo) ++i;
  const SNightRow& r = rows[i];
  *sv = SaturatedS16(r.svFixed ? r.a : h - r.a);
  *tv = SaturatedS16(r.svFixed ? r.b - h : r.b);
}

// Rows must keep Sv - Tv = h - 768: a + b = 768 where Tv is fixed, b - a = 768 where Sv is fixed.
// Neighbouring rows must also meet at upTo: at h 1386 both rows give Sv 1386, Tv 768, and at 1642
// both give Sv 1386, Tv 512. Breaking either rule makes the exposure jump.
constexpr SNightRow kNightWide[] = {{1386, false, 0, 768},    {1642, true, 1386, 2154},
                                    {2575, false, 256, 512},  {2680, true, 2319, 3087},
                                    {3050, false, 361, 407},  {3201, true, 2689, 3457},
                                    {INT16_MAX, false, 512, 256}};
// Holds Tv 768 up to Sv 1875, higher than the 1386 of the wide table, and its last row keeps Tv at
// 407 instead of going on to 256.
constexpr SNightRow kNightTele[] = {{1875, false, 0, 768},   {2131, true, 1875, 2643},
                                    {3157, false, 256, 512}, {3262, true, 2901, 3669},
                                    {INT16_MAX, false, 361, 407}};
constexpr SNightRow kNightSuperWide[] = {{1652, false, 0, 768},   {1908, true, 1652, 2420},
                                         {2164, false, 256, 512}, {2269, true, 1908, 2676},
                                         {INT16_MAX, false, 361, 407}};
// The tripod tables have a single hold of Sv, during which Tv falls straight from 768 to 256; here
// that is h 1386 to 1898. The Sv held matches the first hold of the corresponding night table.
constexpr SNightRow kTripodWide[] = {{1386, false, 0, 768}, {1898, true, 1386, 2154},
                                     {INT16_MAX, false, 512, 256}};
constexpr SNightRow kTripodTele[] = {{1875, false, 0, 768}, {2387, true, 1875, 2643},
                                     {INT16_MAX, false, 512, 256}};
constexpr SNightRow kTripodSuperWide[] = {{1652, false, 0, 768}, {2164, true, 1652, 2420},
                                          {INT16_MAX, false, 512, 256}};

// Integer mean over the first Length() slots, truncated toward zero; an empty ring gives 0 instead
// of dividing by zero.
template <typename T, uint16_t N>
int32_t RingMean(const CFrameBuffer<T, N>& r) {
  const uint16_t n = r.Length();
  if (n == 0) return 0;
  int32_t sum = 0;
  for (uint16_t i = 0; i < n; ++i) sum += r.m_items[i];
  return sum / n;
}

// Counts the non-zero entries in slots 0 to n - 1, going by slot position; n is cut to the
// capacity N, so a larger request cannot read past the array.
template <typename T, uint16_t N>
uint16_t RingSet(const CFrameBuffer<T, N>& r, uint16_t n) {
  uint16_t c = 0;
  for (uint16_t i = 0; i < n && i < N; ++i) c += r.m_items[i] != 0;
  return c;
}

// calcIsNeedLlsFlag returns these four codes only from its seamless HDR branch with mfHdr set, 101
// and 103 for a low base compensation, 373 and 375 for a higher one.
bool IsLlhdrFamily(int32_t code) { return OneOf(code, {101, 103, 373, 375}); }

}  // namespace

// ---- Factors along the program ----

SExposureFactors* CExposure::CalcCurrentExposureFactors() {
  // The program result must come first, because the two steps below only rework the Tv and Sv it
  // leaves in m_factors.
  calcExposureFactors(Program(static_cast<uint32_t>(m_evpType)), m_factors.av, kCurrent);
  const SExposureProperty* e = Exposure();
  // The frame-rate floor goes before the flicker step: the floor can land on any Tv, and the
  // flicker step then moves it up to a table entry, which keeps it above the floor.
  if (e && e->frameRateLimitEnable == 1) reduceFpsRange(kCurrent);
  // Skipping the call in manual mode also skips the flickerModeInForce record that reduceFlicker
  // would write before its own manual test.
  if (m_role != kPreFlash && ExposureMode() != kExposureManual) reduceFlicker(true, kCurrent);
  return &m_factors;
}

// Runs a temporary exposure through the normal path, so this object's factors stay untouched,
// though the debug block may still receive the flicker mode. The frame-rate and flicker steps
// change only Tv and Sv, so the result is the EV as the program calculation left it.
int16_t CExposure::ClipLiveviewEv(int32_t role, int16_t target, int16_t proper, int32_t type) {
  CExposure e{};
  e.SetExposureType(role);
  e.SetEvpIndex(type);
  e.SetTargetEv(target);
  e.SetProperEv(proper);
  e.CalcCurrentExposureFactors();
  return e.m_factors.ev;
}

void CExposure::reduceFpsRange(eDualSensor s) {
  const SExposureProperty* e = Exposure(s);
  if (e == nullptr || e->exposureMode == kExposureManual) return;
  const int16_t limit = e->frameRateMinTvLimit;
  if (m_factors.tv < limit) {
    // Sv must be updated before Tv is overwritten, since the gain to add is limit - tv. Tv 700, Sv
    // 1000 and limit 800 give Sv 1100, Tv 800.
    m_factors.sv = S16(m_factors.sv + limit - m_factors.tv);
    m_factors.tv = limit;
  }
}

void CExposure::reduceFlicker(bool flag, eDualSensor s) {
  const SExposureProperty* e = Exposure(s);
  if (e == nullptr) return;
  const int32_t m = e->flickerMode;
  // Recorded before the early return, so the debug block also shows mode 0 and the mode set during
  // manual exposure.
  if (SAeDebugInfo* d = Debug()) d->flickerModeInForce = S16(m);
  if (m == 0 || e->exposureMode == kExposureManual) return;
  StepToFlickerSafe(FlickerTable(m, s), &m_factors.tv, &m_factors.sv, flag, s);
}

void CExposure::ExternalReduceFlicker(int16_t* tv, int16_t* sv, bool flag) {
  const SExposureProperty* e = Exposure();
  const CState* st = StateOf();
  if (tv == nullptr || sv == nullptr || e == nullptr || st == nullptr) return;
  if (e->exposureMode == kExposureManual) return;
  // The code comes from the live-view exposure, whatever exposure this is called on, because the
  // exemption below depends on what live view last requested.
  const int32_t code = st->m_values.exposure[kLiveview].m_factors.lowLightMode;
  // A still scene whose live view asked for a low-light capture outside the
  // 130..133 family keeps its long shutter.
  if (!flag && st->m_values.motionFlag == 0 && st->m_rings.motion.Last() == 0 && code != 0 &&
      (code < 130 || code > 133))
    return;
  StepToFlickerSafe(FlickerTable(e->flickerMode, kCurrent), tv, sv, flag, kCurrent);
}

// The sensor number picks the curve; any other sensor leaves both values unchanged, without even
// the Sv cap of ApplyNightRows.
void CExposure::ExternalSuperNightExpDiagram(int16_t* tv, int16_t* sv) {
  const CState* st = StateOf();
  if (tv == nullptr || sv == nullptr || st == nullptr) return;
  switch (st->m_values.sensorNumber) {
    case 0: ApplyNightRows(kNightWide, tv, sv); break;
    case 1: ApplyNightRows(kNightTele, tv, sv); break;
    case 2: ApplyNightRows(kNightSuperWide, tv, sv); break;
    default: break;
  }
}

void CExposure::ExternalSuperNightExpDiagram_Tripod(int16_t* tv, int16_t* sv) {
  const CState* st = StateOf();
  if (tv == nullptr || sv == nullptr || st == nullptr) return;
  switch (st->m_values.sensorNumber) {
    case 0: ApplyNightRows(kTripodWide, tv, sv); break;
    case 1: ApplyNightRows(kTripodTele, tv, sv); break;
    case 2: ApplyNightRows(kTripodSuperWide, tv, sv); break;
    default: break;
  }
}

// ---- Real-time HDR factors ----

// Factors of this exposure and, on a real-time HDR frame, of its short and
// long partners (which otherwise take this one's) along program `index`.
void CExposure::calcRoleFactors(CExposure* shortExp, CExposure* longExp, int32_t index, bool live,
                                eDualSensor s) {
  const bool rtHdr = RtHdrFrame();
  const SExposureProperty* e = Exposure(s);
  const bool fps = e && e->frameRateLimitEnable == 1;
  CExposure* all[3] = {this, shortExp, longExp};
  // Each exposure uses its own aperture and target. Outside real-time HDR the loop ends after this
  // one, so the partners' m_evpType is not updated although their factors are copied below.
  for (CExposure* x : all) {
    x->m_evpType = index;
    x->calcExposureFactors(Program(static_cast<uint32_t>(index), s), x->m_factors.av, s);
    if (fps) x->reduceFpsRange(s);
    // The live flag goes through as the flicker step's flag, so live view and still differ in how
    // a manual ISO is exempted from the step.
    if (x->m_role != kPreFlash) x->reduceFlicker(live, s);
    if (!rtHdr) break;
  }
  if (!rtHdr) {
    shortExp->m_factors = m_factors;
    longExp->m_factors = m_factors;
  }
  // Runs last, so that it sees partner factors that are already limited and flicker-stepped, or
  // copied.
  updateShortLongeApexExposure(shortExp, longExp);
}

SExposureFactors* CExposure::CalcRtHdrLiveviewExposureFactors(CExposure* shortExp,
                                                              CExposure* longExp, int32_t type,
                                                              eDualSensor s) {
  // An index outside 0..6 falls back to program 0 here; the still path falls back to 3, the
  // program the separate-still test also uses.
  const int32_t index = type >= 0 && type < 7 ? type : 0;
  calcRoleFactors(shortExp, longExp, index, true, s);
  // The decisions push rings and flip hysteresis flags, so running them for a second sensor as
  // well would advance that state twice in one frame.
  if (s == kCurrent) {
    const int32_t d = Diagram();
    if (d == 39) {
      updateIsNeedFlash();
      updateIsNeedLls(longExp);
      // Must follow updateIsNeedLls, which has just set the count to 12 or 14 when superNight is
      // on.
      m_factors.multiFrameNightCount = 0;
    } else if (d == 4) {
      // On diagram 4 without video, none of the decisions is refreshed and the fields keep their
      // earlier values.
      if (Video()) {
        updateIsNeedFlash();
        updateEvIndicator();
        updateIsNeedLls(longExp);
      }
    } else {
      // Order matters: the low-light code returns 2 when needFlash is set, the HDR decision reads
      // that code and needFlash, and scene detection reads the code last.
      updateIsNeedFlash();
      updateIsNeedLls(longExp);
      updateIsNeedHdr();
      updateEvIndicator();
      updateAfdConverged();
      updateIsSceneDetectionInfo(longExp);
    }
  }
  const CState* st = StateOf(s);
  // Any flash state other than idle reports a backlight weight of 0.
  m_factors.backlightWeight = st && st->m_values.flashState == kFlashIdle ? st->m_live.backlightWeight : 0;
  return &m_factors;
}

SExposureFactors* CExposure::CalcRtHdrStillExposureFactors(CExposure* shortExp, CExposure* longExp,
                                                           int32_t type, eDualSensor s) {
  const int32_t index = type >= 0 && type < 7 ? type : 3;
  calcRoleFactors(shortExp, longExp, index, false, s);
  const CState* st = StateOf(s);
  if (st) {
    const SExposureFactors& live = st->m_values.exposure[kLiveview].m_factors;
    // The still path makes no decisions of its own and so leaves the rings alone. This happens
    // after calcRoleFactors, so partners that were copied from this exposure do not receive the
    // live-view decisions.
    TakeLiveviewDecisions(m_factors, live);
    m_factors.evIndicator = live.evIndicator;
  }
  m_factors.backlightWeight = st && st->m_values.flashState == kFlashIdle ? st->m_live.backlightWeight : 0;
  return &m_factors;
}

SExposureFactors* CExposure::CalcRtHdrDebugExposureFactors(CExposure* shortExp, CExposure* longExp,
                                                           int32_t type) {
  const int32_t index = type >= 0 && type < 7 ? type : 0;
  const bool rtHdr = RtHdrFrame();
  // For programs 2, 3 and 6 the frame-rate floor is skipped, and all three exposures keep their
  // own result even outside real-time HDR.
  const bool flickerOnly = index == 2 || index == 3 || index == 6;
  const SExposureProperty* e = Exposure();
  const bool fps = e && e->frameRateLimitEnable == 1;
  CExposure* all[3] = {this, shortExp, longExp};
  // Unlike calcRoleFactors, this computes both partners on every frame, since the flicker-only
  // branch below does not replace them with copies.
  for (CExposure* x : all) {
    x->m_evpType = index;
    x->calcExposureFactors(Program(static_cast<uint32_t>(index)), x->m_factors.av, kCurrent);
  }
  if (flickerOnly) {
    for (CExposure* x : all) x->reduceFlicker(false, kCurrent);
  } else {
    for (CExposure* x : all) {
      if (fps) x->reduceFpsRange(kCurrent);
      x->reduceFlicker(true, kCurrent);
      if (!rtHdr) break;
    }
    if (!rtHdr) {
      shortExp->m_factors = m_factors;
      longExp->m_factors = m_factors;
    }
  }
  updateShortLongeApexExposure(shortExp, longExp);
  updateIsSceneDetectionInfo(longExp);
  return &m_factors;
}

SExposureFactors* CExposure::CalcFlashExposureFactors() {
  const CState* st = StateOf();
  calcExposureFactors(Program(4), m_factors.av, kCurrent);
  // The second pass starts from the aperture the first left in m_factors. With the selector clear,
  // program 4 simply runs twice. No frame-rate or flicker step follows.
  const uint32_t second = st && st->m_live.flashProgramSelector ? 5 : 4;
  calcExposureFactors(Program(second), m_factors.av, kCurrent);
  return &m_factors;
}

// ---- Need flash and EV indicator ----

bool CExposure::calcIsNeedFlash() {
  CState* st = StateOf();
  if (st == nullptr) return false;
  // Returns before the hysteresis flag is touched, so the decision from before the pre-flash is
  // still there when the sequence ends.
  if (InPreFlashSequence()) return true;
  const int32_t d = Diagram();
  int32_t on = Scalar(5), off = Scalar(6);
  if (OneOf(d, {32, 43, 49, 50})) {
    on = Scalar(13);
    off = Scalar(14);
  } else {
    // One shift is added to both thresholds, which moves the switching point but keeps the width
    // of the hysteresis. A positive shift asks for flash in brighter scenes, because flash is
    // needed below the threshold.
    int32_t shift = 0;
    if (OneOf(d, {1, 3, 53})) shift = 192;
    else if (d == 39) shift = 512;
    else if (d == 40 || d == 48) shift = 576;
    else if (d == 44) shift = -192;
    on += shift;
    off += shift;
  }
  // Two-threshold switch on properEv. With on at 300 and off at 400, for example, a value of 350
  // keeps a flash already requested but does not request a new one.
  uint8_t& flag = st->m_live.needFlashHysteresis;
  const int16_t proper = m_factors.properEv;
  if (flag) {
    if (proper < off) return true;
    flag = 0;
    return false;
  }
  flag = proper < on;
  return flag != 0;
}

void CExposure::updateIsNeedFlash() {
  CState* st = StateOf();
  const SExposureProperty* e = Exposure();
  if (st == nullptr || e == nullptr) return;
  const int32_t mode = e->flashMode;
  bool need = false;
  // calcIsNeedFlash stands first so that it also runs in mode 1 and its hysteresis keeps following
  // the scene; swapping the operands would short-circuit it.
  if (mode != 0) need = calcIsNeedFlash() || mode == 1;
  auto& ring = st->m_rings.needFlash;
  ring.Push(need);
  // In mode 2 needFlash changes only when the whole ring agrees; a mixed ring leaves it as it was,
  // which suppresses flicker of the decision.
  if (mode == 2) {
    const uint16_t set = RingSet(ring, ring.Length());
    if (set == ring.Length()) m_factors.needFlash = 1;
    else if (set == 0) m_factors.needFlash = 0;
  } else {
    m_factors.needFlash = mode == 1 ? 1 : 0;
  }
}

void CExposure::updateEvIndicator() {
  CState* st = StateOf();
  const SExposureProperty* e = Exposure();
  const SAeDebugInfo* dbg = Debug();
  if (st == nullptr || e == nullptr) return;
  auto& ring = st->m_rings.evIndicator;
  const int16_t comp = Comp();
  const bool manual = e->exposureMode == kExposureManual;
  if (comp != 0 && !manual) {
    // Index 20 is the centre of the compensation scale, and a missing debug block counts as the
    // centre, giving 0.
    const int32_t ind = (dbg ? dbg->evCompIndex : 20) - 20;
    m_factors.evIndicator = S16(ind);
    // Converted to the EV scale of the error values, so the mean carries on smoothly once
    // compensation returns to 0. Indicator 10 is stored as 256 and -3 as -76, and the tables below
    // map both back to 10 and -3.
    ring.Push(S16(ind * 256 / 10));
    return;
  }
  int32_t err = int32_t{st->m_values.rawEv} - st->m_values.returnedEv;
  // A non-zero compensation gets this far only in manual mode, so the manual difference is added
  // for manual exposure alone.
  if (manual || comp != 0) err += int32_t{e->manualExpDifference} - st->m_values.manualExpDifference;
  ring.Push(S16(err));
  const int32_t m = RingMean(ring);
  struct Step {
    int32_t below;
    int16_t value;
  };
  // Entries are tried from the most negative up, and the first bound above the mean wins: -300 is
  // not below -383 but is below -293, giving -13. A mean of exactly -50 matches none and ends as 0
  // in the next table.
  static constexpr Step kNeg[] = {{-549, -21}, {-472, -20}, {-383, -17}, {-293, -13},
                                  {-216, -10}, {-127, -7},  {-50, -3}};
  static constexpr Step kPos[] = {{51, 0},   {128, 3},  {217, 7},  {294, 10},
                                  {384, 13}, {473, 17}, {550, 20}};
  for (const Step& s : kNeg) {
    if (m < s.below) {
      m_factors.evIndicator = s.value;
      return;
    }
  }
  // Bounds are inclusive here: 51 still gives 0, 52 gives 3, and only a mean above 550 reaches the
  // final 21.
  for (const Step& s : kPos) {
    if (m <= s.below) {
      m_factors.evIndicator = s.value;
      return;
    }
  }
  m_factors.evIndicator = 21;
}

// ---- Low-light capture mode ----

bool CExposure::isSeparateLiveviewAndStill(CExposure* longExp) {
  const SExposureProperty* e = Exposure();
  if (e == nullptr || longExp == nullptr) return false;
  if (e->exposureMode == kExposureProgram && e->manualIsoFlag) return true;
  if (RtHdrFrame() && OneOf(Diagram(), {32, 49, 50}) && longExp->m_factors.ev < 1285) return true;
  CExposure t{};
  t.SetEvpIndex(3);
  t.SetTargetEv(longExp->m_factors.targetEv);
  t.SetProperEv(longExp->m_factors.properEv);
  t.calcExposureFactors(Program(3), m_factors.av, kCurrent);
  t.reduceFlicker(true, kCurrent);
  return t.m_factors.sv != longExp->m_factors.sv || t.m_factors.tv != longExp->m_factors.tv;
}

// Same program 3 comparison without the early shortcuts, but an identical exposure also counts
// when its Tv is below 663.
bool CExposure::isAutoPhotoNightShot(CExposure* longExp) {
  if (longExp == nullptr) return false;
  CExposure t{};
  t.SetEvpIndex(3);
  t.SetTargetEv(longExp->m_factors.targetEv);
  t.SetProperEv(longExp->m_factors.properEv);
  t.calcExposureFactors(Program(3), m_factors.av, kCurrent);
  t.reduceFlicker(true, kCurrent);
  if (t.m_factors.sv != longExp->m_factors.sv) return true;
  return t.m_factors.tv != longExp->m_factors.tv || t.m_factors.tv < 663;
}

bool CExposure::calcOisMerge1Flag(bool previous) {
  const SExposureProperty* e = Exposure();
  if (e == nullptr) return previous;
  const int32_t d = Diagram();
  const bool manualLike = e->exposureMode > 1 || e->manualIsoFlag;
  // Diagrams outside this list leave the flag as it was, so it survives a visit to another
  // diagram.
  if (d > 50 || !OneOf(d, {0, 41, 42, 32, 49, 50})) return previous;
  if (OneOf(d, {0, 41, 42}) && manualLike) return e->exposureMode == kExposureManual ? previous : false;
  if (OneOf(d, {32, 49, 50}) && manualLike) return false;
  // Hysteresis: scalar 21 decides while the flag is clear, scalar 22 while it is set.
  return m_factors.properEv < (previous ? Scalar(22) : Scalar(21));
}

bool CExposure::calcIsTripodForNightMode(bool previous) {
  CState* st = StateOf();
  const SAeEntry* entry = Entry();
  if (st == nullptr) return false;
  auto& longRing = st->m_rings.tripodLong;
  auto& shortRing = st->m_rings.tripodShort;
  if (Diagram() == 50) {
    // A missing entry counts as motion, so the tripod state cannot be entered without motion data.
    const int16_t still = entry && entry->motionIndicator == 0 ? 1 : 0;
    longRing.Push(still);
    shortRing.Push(still);
    // The 20-frame ring fills over the frames of the diagram; only leaving
    // the diagram clears it.
    if (RingSet(longRing, 20) == 20) return true;
    // Once set, the state survives brief movement: one still frame among the three short-ring
    // slots holds it, while entering takes twenty still frames.
    return previous && RingSet(shortRing, 3) > 0;
  }
  longRing.Fill(0);
  shortRing.Fill(0);
  return false;
}

int32_t CExposure::calcIsGetNeedLlsFlagForAutoMode(bool, bool m2, bool m4, CExposure* longExp) {
  const CState* st = StateOf();
  const SAeEntry* entry = Entry();
  const bool stab = !(entry && entry->aiSceneId == -2);
  // When this is true every path below returns 119, so the thresholds matter only when live view
  // and still share an exposure or aiSceneId is -2.
  const bool f = isSeparateLiveviewAndStill(longExp) && stab;
  const int16_t proper = m_factors.properEv;
  if (proper < (m4 ? Scalar(28) : Scalar(27))) return f ? 119 : 137;
  if (proper < (m2 ? Scalar(24) : Scalar(23))) return f ? 119 : 135;
  const bool wide = st && st->m_values.sensorNumber == 0;
  return f ? 119 : (wide ? 133 : 135);
}

// A priority ladder in which the first matching case returns, so moving a test changes the code
// chosen. Some inner branches deliberately return nothing and drop through to the later, more
// general cases of the same diagram group.
int32_t CExposure::calcIsNeedLlsFlag(bool merge1, bool, bool, bool superNight, int32_t,
                                     bool lumora, CExposure* longExp) {
  const CState* st = StateOf();
  const SExposureProperty* e = Exposure();
  const SAeEntry* entry = Entry();
  const SAeSceneArea* area = Scene();
  if (st == nullptr || e == nullptr) return 0;
  const SStateValues& v = st->m_values;
  const SLiveValues& lv = st->m_live;
  if (InPreFlashSequence() || m_factors.needFlash) return 2;
  const int32_t d = v.expDiagram;
  if (d > 50) return 0;
  const bool idle = v.flashState == kFlashIdle;
  const int32_t zoom = e->zoom;
  const int32_t hr = v.highResCaptureMode;
  // Limits the zoom range of the HDR and night codes: below 1000 normally, but up to 10000 with
  // highResCaptureMode 1 or on diagram 50.
  const bool g = (hr == 1 || d == 50) ? zoom < 10001 : zoom < 1000;
  const int16_t sv = m_factors.sv;
  const int16_t proper = m_factors.properEv;
  const int32_t mode = e->exposureMode;
  const bool stab = !(entry && entry->aiSceneId == -2);
  const bool wide = v.sensorNumber == 0;
  if (d == 44) {
    if (idle && v.superNightEnable == 1 && e->flashMode == 0 && superNight) return 176;
    if (idle && v.realLlHdr) return zoom == 200 ? 295 : 260;
    if (idle && lv.mfHdr) return zoom == 200 ? 295 : 66;
    if (proper < (lumora ? Scalar(32) : Scalar(31))) return zoom == 200 ? 278 : 35;
    return zoom == 200 ? 278 : 0;
  }
  if (OneOf(d, {0, 41, 42})) {
    if (mode == kExposureProgram || mode == kExposureAperturePriority) {
      if (e->manualIsoFlag) return 7;
      const int32_t id = v.clientAppId;
      const bool known = OneOf(id, {2, 3, 4, 100, 101});
      if (!known && v.sdkAppInfo != 1)
        return proper < (merge1 ? Scalar(22) : Scalar(21)) ? (isSeparateLiveviewAndStill(longExp) ? 7 : 0)
                                                           : 0;
      if (proper > 639) {
        const int32_t value = v.clientAppValue;
        // Sv is compared with this program parameter to tell whether the gain is high; without a
        // scene area the limit is 0, so any positive Sv exceeds it.
        const int16_t p5 = area ? area->evProgram.m_tableHeader.params[5] : 0;
        if (value != 3 && value != 4 && idle && (v.realLlHdr || lv.mfHdr)) return p5 < sv ? 355 : 387;
        if (value == 2 || value == 4 || p5 >= sv) return 0;
        if (v.sdkAppInfo == 1) return id == 4 ? 135 : 340;
        return id == 2 || id == 3 ? 340 : 135;
      }
      return 7;
    }
    if (mode == kExposureManual && e->manualExpDifference == 0) return m_factors.tv < 850 ? 7 : 0;
    return 7;
  }
  // Only exposure modes 0 and 1 with automatic ISO are handled here; anything else on these
  // diagrams ends at the final 7.
  if (OneOf(d, {32, 43, 49, 50}) && (mode == 0 || mode == 1) && !e->manualIsoFlag) {
    if (d == 32 && idle && v.superNightEnable == 1 && stab && e->flashMode == 0 && superNight &&
        zoom > 99 && g)
      return 176;
    if (d == 50 && idle && g && v.superNightEnable == 1 && superNight && hr != 1)
      return lv.tripod ? 192 : 176;
    if (idle && g && v.seamlessHdr == 1) {
      if (hr != 1) {
        const bool bright = proper > 1535 && wide;
        // The cast reads the compensation as a signed 16-bit value, so negative settings compare
        // correctly with 76.
        if (static_cast<int16_t>(v.mfHdrBaseEvComp) < 76)
          return bright ? (lv.mfHdr ? 101 : 133) : (lv.mfHdr ? 103 : 135);
        return bright ? (lv.mfHdr ? 373 : 133) : (lv.mfHdr ? 375 : 135);
      }
      // A high-resolution capture with Sv of 2048 or more returns nothing here and continues with
      // the realLlHdr test and the general cases.
      if (sv < 2048) return 323;
    }
    if (idle && g && v.realLlHdr) {
      if (hr != 1) {
        const bool s = isSeparateLiveviewAndStill(longExp);
        const bool baseAbove = static_cast<int16_t>(v.llHdrBaseEvComp) > -76;
        if (d != 50) {
          if ((!s && baseAbove) || !stab) return proper < 1536 ? 167 : (wide ? 165 : 167);
          // A proper EV of 1535 or less returns nothing here and falls to
          // calcIsGetNeedLlsFlagForAutoMode: with stab and a separate still, for example, the
          // answer becomes 119.
          if (proper > 1535) return wide ? 149 : 151;
        } else {
          return !s && baseAbove ? 167 : 151;
        }
      } else if (sv < 2048) {
        return 323;
      }
    }
    // Reached by zooms beyond the limit g on sensor 1; a heavy bright object or a long exposure
    // with Tv below 1106 takes precedence over the split at zoom 2000.
    if (!g && v.sensorNumber == 1) {
      if (v.brightObjCaptureWeight > 101 || (longExp && longExp->m_factors.tv < 1106)) return 242;
      return zoom < 2000 ? 243 : 244;
    }
    if (hr != 1) return calcIsGetNeedLlsFlagForAutoMode(false, lv.oisMerge2, lv.oisMerge4, longExp);
    if (sv < 2048) return 307;
    return isSeparateLiveviewAndStill(longExp) && stab ? 117 : 133;
  }
  return 7;
}

void CExposure::updateIsNeedLls(CExposure* longExp) {
  CState* st = StateOf();
  const SExposureProperty* e = Exposure();
  if (st == nullptr || e == nullptr) return;
  SLiveValues& lv = st->m_live;
  const int32_t d = Diagram();
  const int16_t proper = m_factors.properEv;
  // Each diagram group has its own pair of thresholds, with the looser one used while the flag is
  // set. On the last line -257 or less switches on and anything above -188 switches off, so -200
  // keeps the current state.
  if (d == 50) lv.superNight = proper < (lv.superNight ? Scalar(30) : Scalar(29));
  else if (d == 32 || d == 44) lv.superNight = proper < (lv.superNight ? 350 : 281);
  else lv.superNight = proper <= (lv.superNight ? -188 : -257);
  m_factors.multiFrameNightCount = lv.superNight ? (lv.nightCountSelector ? 14 : 12) : 0;
  // Uses superNight of this frame but tripod, oisMerge and lumora of the previous one, since those
  // are refreshed only below. Moving this call down would make the code react one frame earlier.
  const int32_t code = calcIsNeedLlsFlag(lv.oisMerge1, lv.oisMerge2, lv.oisMerge4, lv.superNight, 0,
                                         lv.lumora, longExp);
  lv.tripod = calcIsTripodForNightMode(lv.tripod);
  lv.oisMerge1 = calcOisMerge1Flag(lv.oisMerge1);
  if (OneOf(d, {32, 49, 50})) {
    const bool autoMode = (e->exposureMode == 0 || e->exposureMode == 1) && !e->manualIsoFlag;
    lv.oisMerge2 = autoMode && proper < (lv.oisMerge2 ? Scalar(24) : Scalar(23));
    lv.oisMerge4 = autoMode && proper < (lv.oisMerge4 ? Scalar(28) : Scalar(27));
  }
  lv.lumora = proper < (lv.lumora ? Scalar(32) : Scalar(31));
  m_factors.lowLightMode = code;
}

// ---- Need HDR, AFD and scene detection ----

void CExposure::applyIsNeedHdrSmoothFilter(SExposureFactors* factors) {
  CState* st = StateOf();
  const SMeteringProperty* m = Metering();
  if (st == nullptr || factors == nullptr) return;
  auto& ring = st->m_rings.hdrAutoDetection;
  const bool hdrAuto = m && m->hdrAutoThisFrame != 0 && m->hdrAutoState[1] != 1;
  // The automatic mode looks at five slots, the other path at the whole ring.
  const uint16_t n = hdrAuto ? 5 : ring.Length();
  ring.Push(factors->needHdr != 0);
  const uint16_t c = RingSet(ring, n);
  uint8_t& flag = st->m_live.hdrSmoothing;
  // Switching on takes at least five set entries; after that a single one keeps HDR on, and only
  // an empty window clears it. This overwrites the raw decision in needHdr, which has already been
  // pushed.
  if (c > 4) {
    flag = 1;
    factors->needHdr = 1;
  } else if (c > 0 && flag) {
    factors->needHdr = 1;
  } else {
    factors->needHdr = 0;
    flag = 0;
  }
}

void CExposure::updateIsNeedHdr() {
  CState* st = StateOf();
  const SMeteringProperty* m = Metering();
  const SAeDebugInfo* dbg = Debug();
  if (st == nullptr || m == nullptr) return;
  SLiveValues& lv = st->m_live;
  const int32_t d = Diagram();
  if (RtHdrFrame()) {
    m_factors.needHdr = 1;
  } else if (m->hdrAutoThisFrame != 0 && m->hdrAutoState[1] != 1) {
    bool need;
    if (!OneOf(d, {1, 3, 36, 53})) {
      // Groups the low-light codes in blocks of 16: 101 and 103 give 6, 149 and 151 give 9, 165
      // and 167 give 10, 323 gives 20, 373 and 375 give 23. On diagram 44, codes 66, 260 and 295
      // give 4, 16 and 18. A new HDR code must fall in a listed block to request HDR.
      const int32_t t = (m_factors.lowLightMode >> 4) % 256;
      const bool idle = st->m_values.flashState == kFlashIdle;
      need = d == 44 ? idle && OneOf(t, {4, 16, 18}) : idle && OneOf(t, {6, 9, 10, 20, 23});
    } else {
      const int16_t delta = st->m_values.lastDeltaEv;
      // The hysteresis moves only while the last delta EV is within 38 of zero. It sets below -512
      // and holds down from -461, so a longOffset of -480 keeps whatever state it had.
      if (delta >= -38 && delta <= 38)
        lv.hdrHysteresis = lv.hdrHysteresis ? lv.longOffset <= -461 : lv.longOffset < -512;
      if (m_factors.properEv > 1023) {
        need = lv.hdrHysteresis;
      } else {
        lv.hdrHysteresis = 0;
        need = false;
      }
    }
    m_factors.needHdr = need;
    applyIsNeedHdrSmoothFilter(&m_factors);
  } else {
    m_factors.needHdr = lv.hdrByte;
    applyIsNeedHdrSmoothFilter(&m_factors);
    // Applied after the filter, so compensation or touch suppresses the output while the ring
    // keeps recording the unsuppressed decision.
    if (Comp() != 0 || (dbg && dbg->touchDeltaEv != 0)) m_factors.needHdr = 0;
  }
  if (m_factors.needFlash) m_factors.needHdr = 0;
  // Placed last so that it overrides the flash rule above. During flash states 1 to 5 the stored
  // decision is written back to itself, which freezes HDR at its value from before the sequence.
  if (InFlashSequence()) m_factors.needHdr = lv.previousNeedHdr;
  lv.previousNeedHdr = m_factors.needHdr == 1;
}

void CExposure::updateAfdConverged() {
  const CState* st = StateOf();
  if (st == nullptr) return;
  m_factors.afdConverged = RtHdrFrame() ? st->m_short.exposure[0].m_factors.converged
                                        : m_factors.converged;
  // An EV no more than 1 above the program's first point is reported as converged regardless of
  // the flag: with a first point of 100, 101 qualifies and 102 does not.
  if (m_factors.ev < FirstPointEv() + 2) m_factors.afdConverged = 1;
}

void CExposure::updateIsSceneDetectionInfo(CExposure* longExp) {
  const CState* st = StateOf();
  const SExposureProperty* e = Exposure();
  const SAeEntry* entry = Entry();
  if (st == nullptr || e == nullptr) return;
  const SStateValues& v = st->m_values;
  const int32_t a = entry ? entry->aiSceneId : 0;
  const int32_t L = m_factors.lowLightMode;
  const int32_t d = v.expDiagram;
  const int16_t proper = m_factors.properEv;
  // A non-zero aiSceneId wins; otherwise the four codes of IsLlhdrFamily report 10000 and other
  // codes 0.
  auto aiOr = [&]() { return a != 0 ? a : (IsLlhdrFamily(L) ? 10000 : 0); };
  int32_t r = a;
  if (OneOf(d, {49, 32, 50, 43, 44})) {
    const bool w = v.sensorNumber == 0 || d == 43;
    bool b = false;
    if (d == 32) b = v.superNightEnable == 1 ? L == 176 : isAutoPhotoNightShot(longExp);
    else if (d == 43) b = isSeparateLiveviewAndStill(longExp);
    else if (d == 44) b = L == 176;
    const int32_t fm = e->flashMode;
    // A bright-object weight of 153 or more outranks the night and flash cases below; only an
    // aiSceneId of -2 is kept instead of 10012.
    if (v.brightObjCaptureWeight >= 153) {
      r = a == -2 ? -2 : 10012;
    } else if ((d == 32 ? w : (w || d != 43)) || fm != 0) {
      if (b && (d == 32 || d == 43) && fm == 0) r = a == -2 ? 10003 : 10011;
      else if (d == 44 && proper <= -128 && fm == 0) r = b && v.superNightEnable == 1 ? 10011 : 10003;
      else if (b && d == 44 && v.superNightEnable == 1 && fm == 0) r = 10010;
      else if ((d == 44 && fm == 0 && proper < 281) || (d == 50 && (L == 176 || L == 192))) r = 10003;
      else r = aiOr();
    } else {
      // Reached only on diagram 32 with a sensor other than 0 and flash mode 0, because w is true
      // for diagram 43 and the other diagrams pass the test above.
      r = proper > 280 ? aiOr() : 10021;
    }
    const bool chartLow = v.dynamicRangeChartData <= 127;
    // Runs after the chain above and replaces its result, 10012 included, when the matching enable
    // is set and dynamicRangeChartData is at most 127.
    if (st->m_live.sceneDetectionEnable[0] == 1 && OneOf(L, {149, 151, 165, 167}) && chartLow) r = 10007;
    else if (st->m_live.sceneDetectionEnable[1] == 1 && IsLlhdrFamily(L) && chartLow) r = 10007;
  }
  // Code 2 marks a frame that needs flash or is in the pre-flash, and it discards the derived
  // scene in favour of the plain aiSceneId.
  if (L == 2) r = a;
  m_factors.sceneDetection = r;
  if (SAeDebugInfo* dbg = Debug()) dbg->sceneDetectionCode = r;
}

}  // namespace QvAe
