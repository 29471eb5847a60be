// Exposure-object services both AE libraries run the same way on their own
// layouts: the target and proper EV words and the real-time HDR short and
// long APEX blocks.
#include "ae_framework.h"

namespace QvAe {

namespace {

int16_t S16(int32_t v) { return static_cast<int16_t>(v); }

void FillApex(SRtHdrExposure& b, const SExposureFactors& f) {
  b.av = f.av;
  b.tv = f.tv;
  b.sv = f.sv;
  b.svCapped = f.sv < 1792 ? f.sv : int16_t{1792};
  b.sensorSv = f.sv <= 1792 ? int16_t{1024} : S16(f.sv - 768);
  b.ev = f.ev;
  b.targetEv = f.targetEv;
  b.bv = f.bv;
  b.properEv = f.properEv;
}

}  // namespace

void CExposure::SetTargetEv(int16_t ev) { m_factors.targetEv = ev; }

void CExposure::SetProperEv(int16_t ev) {
  m_factors.properEv = ev;
  m_factors.bv = S16(ev - 1280);
}

void CExposure::SetProperEvForWb(int16_t ev) { m_factors.wbBv = S16(ev - 1280); }

void CExposure::updateShortLongeApexExposure(CExposure* shortExp, CExposure* longExp) {
  SRtHdrExposure& sh = m_factors.rtHdrShort;
  SRtHdrExposure& lo = m_factors.rtHdrLong;
  FillApex(sh, shortExp->m_factors);
  FillApex(lo, longExp->m_factors);
  // Both exposures share one sensor gain: the higher capped Sv comes down to
  // the lower, its sensor Sv taking the difference.
  if (sh.svCapped != lo.svCapped) {
    SRtHdrExposure& hi = sh.svCapped > lo.svCapped ? sh : lo;
    const SRtHdrExposure& low = sh.svCapped > lo.svCapped ? lo : sh;
    const int16_t d = S16(hi.svCapped - low.svCapped);
    hi.svCapped = low.svCapped;
    hi.sensorSv = S16(hi.sensorSv + d);
  }
  shortExp->m_factors.rtHdrEvGap = S16(longExp->m_factors.ev - shortExp->m_factors.ev);
  longExp->m_factors.rtHdrEvGap = S16(shortExp->m_factors.ev - longExp->m_factors.ev);
  CContext* c = CContext::GetInstance();
  if (SAeDebugInfo* d = c ? c->CurrentDebugInfo() : nullptr) d->rtHdrEvGap = S16(longExp->m_factors.ev - shortExp->m_factors.ev);
}

}  // namespace QvAe
