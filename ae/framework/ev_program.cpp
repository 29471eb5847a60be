// EV programs: a target EV into Av, Tv and Sv along the loaded points, the
// manual-mode rewrites, and the exposure objects that use them.
#include <algorithm>

#include "ae_framework.h"
#include "tuning/tuning.h"

namespace QvAe {

namespace {

const SExposureProperty* Exposure(eDualSensor s) {
  const CParamKeeper* pk = CParamKeeper::GetInstance();
  return pk ? pk->GetExposureProperty(s) : nullptr;
}

// In 1/256 EV. 1280 is the APEX Sv of ISO 100, so at that gain the result is Av + Tv, and more
// gain lowers it.
int32_t PointEv(const SEvpPoint& p) { return int32_t{p.av} + p.tv - p.sv + 1280; }

}  // namespace

// Solves one factor on the segment that holds the target, which needs points in ascending EV
// order. Targets at or beyond an end take that end point and set under or over. A null f or an
// empty table leaves the factors untouched.
void CEvProgram::GetExposureFactors(SExposureFactors* f, int16_t ev, eDualSensor s) const {
  const uint16_t n = std::min<uint16_t>(m_tableHeader.count, kMaxPoints);
  if (f == nullptr || n == 0) return;
  const SExposureProperty* e = Exposure(s);
  const int32_t offset = std::clamp<int32_t>(e ? e->svOffset : 0, -594, 149);
  const int16_t t = static_cast<int16_t>(ev + offset);
  if (t <= PointEv(m_points[0])) {
    f->av = m_points[0].av;
    f->tv = m_points[0].tv;
    f->sv = m_points[0].sv;
    f->over = 0;
    f->under = 1;
  } else if (t >= PointEv(m_points[n - 1])) {
    f->av = m_points[n - 1].av;
    f->tv = m_points[n - 1].tv;
    f->sv = m_points[n - 1].sv;
    f->over = 1;
    f->under = 0;
  } else {
    // The end tests above ensure the search stops by n - 1. It leaves EV(a) < t <= EV(b), so the
    // two points differ and one branch below applies.
    uint16_t i = 1;
    while (PointEv(m_points[i]) < t) ++i;
    const SEvpPoint& a = m_points[i - 1];
    const SEvpPoint& b = m_points[i];
    if (a.av == b.av && a.tv == b.tv && a.sv != b.sv) {
      // Only the gain moves between the two points.
      f->av = b.av;
      f->tv = b.tv;
      // PointEv solved for Sv: Av 512, Tv 1536 and t 1500 give 1828, and 512 + 1536 - 1828 + 1280
      // is 1500 again.
      f->sv = static_cast<int16_t>(b.av + b.tv - t + 1280);
    } else if (a.av != b.av || a.tv != b.tv) {
      f->av = b.av;
      f->sv = b.sv;
      f->tv = static_cast<int16_t>(b.sv + t - b.av - 1280);
    }
    f->over = 0;
    f->under = 0;
  }
  // Takes the offset back out: between the end points this is the requested ev, at the ends the EV
  // actually reached.
  f->ev = static_cast<int16_t>(f->av + f->tv - offset - f->sv + 1280);
}

void CEvProgram::SetManualSv(int16_t sv, eDualSensor s) {
  const uint16_t n = std::min<uint16_t>(m_tableHeader.count, kMaxPoints);
  for (SEvpPoint& p : m_points) p.sv = sv;
  // Manual exposure of the program table raises the gain of the darkest
  // point(s) so that the darkest scenes keep their reach.
  const SExposureProperty* cur = Exposure(kCurrent);
  const SExposureProperty* own = Exposure(s);
  if (cur && own && cur->evCompTableFlag == 1 && m_index == 0 && cur->video == 0 &&
      own->exposureMode == kExposureManual && n > 0) {
    // An odd count raises point 0 only, an even count points 0 and 1, by 338/256 or about 1.32 EV.
    const int first = (n % 2 == 1) ? 1 : 2;
    for (int i = 0; i < first && i < n; ++i) m_points[i].sv = static_cast<int16_t>(sv + 338);
  }
}

// Adds d to Sv only when Tv is above 256. The upper bound is applied last and wins: sv 2500 with d
// 593 and no offset gives 2815, not 3093. Av is left to SetManualAv.
void CEvProgram::SetManualSvTv(int16_t sv, int16_t tv, eDualSensor s) {
  const SExposureProperty* e = Exposure(s);
  int16_t d = 0;
  if (e && e->manualExpDifference > 0 && tv > 256) d = std::min<int16_t>(e->manualExpDifference, 593);
  const CContext* ctx = CContext::GetInstance();
  if (CState* st = ctx ? ctx->m_pcState[s] : nullptr) st->m_values.manualExpDifference = d;
  const int32_t hi = 2815 - (e ? e->svOffset : 0);
  for (SEvpPoint& p : m_points) {
    p.sv = static_cast<int16_t>(std::min<int32_t>(std::max<int32_t>(sv + d, 1024), hi));
    p.tv = tv;
  }
}

void CExposure::calcExposureFactors(CEvProgram* program, int16_t previousAv, eDualSensor s) {
  const SExposureProperty* e = Exposure(s);
  if (program == nullptr || e == nullptr) return;
  switch (e->exposureMode) {
    case kExposureProgram:
      if (e->manualIsoFlag)
        program->SetManualSv(e->manualSv, s);
      else
        program->ApplyHysterisys(previousAv, s);
      break;
    case kExposureAperturePriority:
      program->SetManualAv(e->manualAv, s);
      if (e->manualIsoFlag) program->SetManualSv(e->manualSv, kCurrent);
      break;
    case kExposureShutterPriority:
      program->SetManualTv(e->manualTv, s);
      break;
    case kExposureManual:
      // Properties and the stored exposure difference come from kCurrent here, while the final
      // lookup takes the Sv offset of s.
      program->SetManualSvTv(e->manualSv, e->manualTv, kCurrent);
      program->SetManualAv(e->manualAv, kCurrent);
      break;
    default:
      program->SetManualSv(e->manualSv, s);
      break;
  }
  program->GetExposureFactors(&m_factors, m_factors.targetEv, s);
}

// Any identifier other than tele or super-wide gets the wide data.
const SAeConfigData* GetAeConfigData(EDualCamID id) {
  switch (id) {
    case kCamTele: return GetAeConfigDataTele();
    case kCamSuperWide: return GetAeConfigDataSuperWide();
    default: return GetAeConfigDataWide();
  }
}

SAeProperty GetAeProperty(EDualCamID id) {
  switch (id) {
    case kCamTele: return GetAePropertyTele();
    case kCamSuperWide: return GetAePropertySuperWide();
    default: return GetAePropertyWide();
  }
}

}  // namespace QvAe
