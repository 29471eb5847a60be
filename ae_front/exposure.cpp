// Front exposure decisions: factors along the EV program with the frame-rate
// and flicker limits, the real-time HDR short and long factors, and the
// host's flicker and super-night helpers.
#include "ae_core/flash_core.h"
#include "ae_core/liveview_words.h"
#include "exposure_access.h"

namespace QvAe {

using namespace Exp;

namespace {

constexpr int32_t kManualExposure = 3;

int16_t S16(int32_t v) { return static_cast<int16_t>(v); }

bool RtHdrMode() {
  const SMeteringProperty* m = Api::MeteringProp();
  return m && m->rtHdrMode == 1;
}

bool RtHdrThisFrame() {
  const SMeteringProperty* m = Api::MeteringProp();
  return m && m->rtHdrThisFrame == 1;
}

// The flicker-safe table of a mode: 50 Hz for mode 1, 60 Hz otherwise.
const SS16Table* FlickerTable(int32_t mode) {
  const SAeSceneArea* a = Scene();
  if (a == nullptr) return nullptr;
  return mode == 1 ? &a->flicker50 : &a->flicker60;
}

// The second-to-last value of a table of at least two.
bool AboveSecondToLast(const SS16Table& t, int16_t tv) { return t.data && t.count >= 2 && tv > t.data[t.count - 2]; }

// Night rows: (Tv, Sv) for e := Sv - Tv + 768 below each bound, the last
// row above all of them. Each row gives Tv = tvBase + tvSlope * e and
// Sv = svBase + svSlope * e.
struct SNightRow {
  int32_t bound;  // e below it (or up to it when inclusive)
  bool inclusive;
  int32_t tvBase, tvSlope, svBase, svSlope;
};

// Each row keeps Sv - Tv = e - 768, so exposure is preserved while one of the two moves. An e of
// 1000 gives Tv 768 and Sv 1000; 1600 gives Tv 666 and Sv 1498. The rows must stay in rising order
// of bound because the first match wins, and the INT32_MAX row catches the rest.
constexpr SNightRow kNight[] = {
    {1499, false, 768, 0, 0, 1},   {1755, false, 2266, -1, 1498, 0}, {2630, false, 512, 0, -256, 1},
    {2734, true, 3141, -1, 2373, 0}, {INT32_MAX, true, 407, 0, -361, 1},
};
constexpr SNightRow kTripod[] = {
    {1499, false, 768, 0, 0, 1}, {2010, true, 2266, -1, 1498, 0}, {INT32_MAX, true, 256, 0, -512, 1}};

template <size_t N>
void ApplyNightRows(const SNightRow (&rows)[N], int16_t* tv, int16_t* sv) {
  if (tv == nullptr || sv == nullptr) return;
  // Sv above 1024 is traded for a lower Tv by the same amount. Sv 1280 with Tv 900 becomes 1024
  // and 644, then e = 1148 selects the first row and gives Tv 768 and Sv 1148. If Tv stays above
  // 767, the capped pair is the result.
  if (*sv > 1024) {
    *tv = S16(*tv - (*sv - 1024));
    *sv = 1024;
  }
  if (*tv > 767) return;
  const int32_t e = int32_t{*sv} - *tv + 768;
  for (const SNightRow& r : rows) {
    if (e < r.bound || (r.inclusive && e == r.bound)) {
      *tv = S16(r.tvBase + r.tvSlope * e);
      *sv = S16(r.svBase + r.svSlope * e);
      return;
    }
  }
}

}  // namespace

// ---- Factors along the program ----

void CExposure::calcExposureFactors(CEvProgram* p, int16_t previousAv) {
  const SExposureProperty* e = Api::ExposureProp();
  if (p == nullptr || e == nullptr) return;
  // The manual modes rewrite the program's points in place, so later lookups on the same program,
  // such as those for the short and long exposures, see the manual values too. The lookup uses
  // targetEv, which must be set beforehand.
  switch (e->exposureMode) {
    case 0:
      if (e->manualIsoFlag == 1) {
        p->SetManualSv(e->manualSv);
      } else {
        p->ApplyHysterisys(previousAv);
      }
      break;
    case 1: p->SetManualAv(e->manualAv); break;
    case 2: p->SetManualTv(e->manualTv); break;
    case kManualExposure: p->SetManualSvTv(e->manualSv, e->manualTv); break;
    default: p->SetManualSv(e->manualSv); break;
  }
  p->GetExposureFactors(&m_factors, m_factors.targetEv);
}

void CExposure::reduceFpsRange() {
  const SExposureProperty* e = Api::ExposureProp();
  if (e == nullptr || e->frameRateLimitEnable != 1 || e->exposureMode == kManualExposure) return;
  const int16_t limit = e->frameRateMinTvLimit;
  // Sv rises by as much as Tv, so the EV is unchanged and f.ev needs no update. A limit of 1280
  // turns Tv 1200 and Sv 1500 into 1280 and 1580.
  if (m_factors.tv < limit) {
    m_factors.sv = S16(m_factors.sv + limit - m_factors.tv);
    m_factors.tv = limit;
  }
}

void CExposure::reduceFlicker() {
  const SExposureProperty* e = Api::ExposureProp();
  if (e == nullptr) return;
  const int32_t m = e->flickerMode;
  if (SAeDebugInfo* d = Api::Debug()) d->flickerModeInForce = S16(m);
  if (m == 0 || e->exposureMode == kManualExposure) return;
  const SS16Table* t = FlickerTable(m);
  if (t == nullptr) return;
  const int32_t d = Diagram();
  // Under these two diagrams a Tv above the table's second-to-last value is left as the program
  // gave it.
  if ((d == 34 || d == 37) && AboveSecondToLast(*t, m_factors.tv)) return;
  Flash::StepToFlickerSafe(t->data, t->count, &m_factors.tv, &m_factors.sv);
}

SExposureFactors* CExposure::CalcLiveviewExposureFactors() {
  if (m_eType != kTypeLiveview && m_eType != kTypePreFlash && m_eType != kTypeNoFlash) return &m_factors;
  calcExposureFactors(Program(0), m_factors.av);
  reduceFpsRange();
  const SExposureProperty* e = Api::ExposureProp();
  if (m_eType != kTypePreFlash && e && e->exposureMode != kManualExposure) reduceFlicker();
  return &m_factors;
}

// Works on a temporary object, so the live factors stay untouched. The type must be one of the
// three CalcLiveviewExposureFactors accepts, or no program lookup takes place.
int16_t CExposure::ClipLiveviewEv(int32_t type, int16_t target, int16_t proper) {
  CExposure e{};
  e.m_eType = type;
  e.SetTargetEv(target);
  e.SetProperEv(proper);
  return e.CalcLiveviewExposureFactors()->ev;
}

SExposureFactors* CExposure::CalcFlashExposureFactors() {
  calcExposureFactors(Program(4), m_factors.av);
  return &m_factors;
}

SExposureFactors* CExposure::CalcHdrFlashExposureFactors(CExposure* shortExp, CExposure* longExp) {
  CEvProgram* p = Program(4);
  calcExposureFactors(p, m_factors.av);
  if (p == nullptr) return &m_factors;
  // Both objects must be non-null with their target EVs already set. Without a program the method
  // returns before touching them.
  p->GetExposureFactors(&shortExp->m_factors, shortExp->m_factors.targetEv);
  p->GetExposureFactors(&longExp->m_factors, longExp->m_factors.targetEv);
  updateShortLongeApexExposure(shortExp, longExp);
  return &m_factors;
}

SExposureFactors* CExposure::CalcRtHdrLiveviewExposureFactors(CExposure* shortExp, CExposure* longExp) {
  const SAeEntry* entry = Entry();
  CEvProgram* p = Program(entry && entry->evProgramSelect == 1 ? 1 : 0);
  calcExposureFactors(p, m_factors.av);
  const bool rtHdr = RtHdrMode();
  if (rtHdr && p) {
    p->GetExposureFactors(&shortExp->m_factors, shortExp->m_factors.targetEv);
    p->GetExposureFactors(&longExp->m_factors, longExp->m_factors.targetEv);
  }
  CExposure* all[3] = {this, shortExp, longExp};
  // This object comes first, so without real-time HDR the loop stops after it and the limited
  // factors are copied to the other two below. Copying before the limits would leave short and
  // long with unlimited values.
  for (CExposure* x : all) {
    x->reduceFpsRange();
    if (m_eType != kTypePreFlash) x->reduceFlicker();
    if (!rtHdr) break;
  }
  if (!rtHdr) {
    longExp->m_factors = m_factors;
    shortExp->m_factors = m_factors;
  }
  updateShortLongeApexExposure(shortExp, longExp);
  const int32_t d = Diagram();
  // These diagrams clear both decisions and return before the update calls, so the flags and their
  // rings do not advance.
  if (d == 4 || d == 39) {
    m_factors.lowLightMode = 0;
    m_factors.sceneDetection = 0;
    return &m_factors;
  }
  // The flags and their rings follow the live view only: the pre-flash and
  // no-flash objects take the same program on their own frames.
  const CState* st = Api::StateOf();
  if (st && this == &st->m_values.exposure[kLiveview]) {
    updateIsNeedFlash();
    updateIsNeedLls(*this);
    updateIsNeedHdr();
    updateAfdConverged();
    updateIsSceneDetectionInfo();
  }
  return &m_factors;
}

SExposureFactors* CExposure::CalcRtHdrStillExposureFactors(CExposure* shortExp, CExposure* longExp,
                                                           int32_t type) {
  CEvProgram* p = Program(type == 3 ? 6 : (type == 2 ? 2 : 3));
  calcExposureFactors(p, m_factors.av);
  const bool flicker = m_eType != kTypePreFlash;
  if (RtHdrMode() && p) {
    p->GetExposureFactors(&shortExp->m_factors, shortExp->m_factors.targetEv);
    p->GetExposureFactors(&longExp->m_factors, longExp->m_factors.targetEv);
    if (flicker) {
      // Flicker steps follow all three lookups, and no frame-rate limit applies to stills. In the
      // other branch the copies come after the step, so short and long inherit the adjusted Tv and
      // Sv.
      reduceFlicker();
      shortExp->reduceFlicker();
      longExp->reduceFlicker();
    }
  } else {
    if (flicker) reduceFlicker();
    longExp->m_factors = m_factors;
    shortExp->m_factors = m_factors;
  }
  updateShortLongeApexExposure(shortExp, longExp);
  if (const CState* st = Api::StateOf()) {
    TakeLiveviewDecisions(m_factors, st->m_values.exposure[kLiveview].m_factors);
  }
  return &m_factors;
}

SExposureFactors* CExposure::CalcRtHdrDebugExposureFactors(CExposure* shortExp, CExposure* longExp,
                                                           int32_t type) {
  const uint32_t table = (FlashState() != 0 || type == 1) ? 3 : (type == 2 ? 2 : 0);
  CEvProgram* p = Program(table);
  if (p == nullptr) return &m_factors;
  CExposure* all[3] = {this, shortExp, longExp};
  // The program is read directly, without calcExposureFactors, so exposureMode does not rewrite
  // its points here.
  for (CExposure* x : all) p->GetExposureFactors(&x->m_factors, x->m_factors.targetEv);
  if (RtHdrThisFrame()) {
    for (CExposure* x : all) {
      x->reduceFpsRange();
      x->reduceFlicker();
    }
  } else {
    if (table == 0) reduceFpsRange();
    reduceFlicker();
    shortExp->m_factors = m_factors;
    longExp->m_factors = m_factors;
  }
  updateShortLongeApexExposure(shortExp, longExp);
  return &m_factors;
}

// ---- Host helpers ----

void CExposure::ExternalReduceFlicker(int16_t* tv, int16_t* sv, bool hold) {
  // Applies the flicker step to the caller's own pair in place, without the diagram exception of
  // reduceFlicker. With svOffset 0, a manual Sv of 2304 leaves the pair alone if hold is set or Tv
  // lies above the second-to-last table value.
  const SExposureProperty* e = Api::ExposureProp();
  if (tv == nullptr || sv == nullptr || e == nullptr) return;
  const int32_t m = e->flickerMode;
  if (m == 0 || e->exposureMode == kManualExposure) return;
  const SS16Table* t = FlickerTable(m);
  if (t == nullptr) return;
  // Manual ISO at the hold sensitivity keeps a long shutter.
  if (e->manualIsoFlag == 1 && 2304 - e->svOffset == e->manualSv && (hold || AboveSecondToLast(*t, *tv))) return;
  Flash::StepToFlickerSafe(t->data, t->count, tv, sv);
}

void CExposure::ExternalSuperNightExpDiagram(int16_t* tv, int16_t* sv) { ApplyNightRows(kNight, tv, sv); }

// On these rows Tv falls to 256, half a second, before Sv rises past 1498; the other table already
// raises Sv from Tv 512.
void CExposure::ExternalSuperNightExpDiagram_Tripod(int16_t* tv, int16_t* sv) { ApplyNightRows(kTripod, tv, sv); }

}  // namespace QvAe
