// The front EV program: factors for an EV along the loaded points, and the
// manual Sv and Sv/Tv rewrites.
#include "ae_framework.h"
#include "api_access.h"

namespace QvAe {

namespace {

int32_t PointEv(const SEvpPoint& p) { return int32_t{p.av} + p.tv - p.sv + 1280; }

}  // namespace

void CEvProgram::SetManualSv(int16_t sv) {
  for (SEvpPoint& p : m_points) p.sv = sv;
}

void CEvProgram::SetManualSvTv(int16_t sv, int16_t tv) {
  for (SEvpPoint& p : m_points) {
    p.sv = sv;
    p.tv = tv;
  }
}

// The program runs in 16-bit words: every sum is taken in 32 bits and
// narrowed once, so no intermediate overflows.
int32_t CEvProgram::GetExposureFactors(SExposureFactors* f, int16_t ev) const {
  const int32_t n = m_tableHeader.count < kMaxPoints ? m_tableHeader.count : kMaxPoints;
  if (f == nullptr || n == 0) return 0;
  const SExposureProperty* e = Api::ExposureProp();
  const int32_t o = e ? e->svOffset : 0;
  const int16_t t = static_cast<int16_t>(ev + o);
  const SEvpPoint& first = m_points[0];
  const SEvpPoint& last = m_points[n - 1];
  int32_t av, tv, sv;
  if (t <= PointEv(first)) {
    av = first.av, tv = first.tv, sv = first.sv;
    f->over = 0, f->under = 1;
  } else if (t >= PointEv(last)) {
    av = last.av, tv = last.tv, sv = last.sv;
    f->over = 1, f->under = 0;
  } else {
    int32_t k = 1;
    while (k < n - 1 && PointEv(m_points[k]) < t) ++k;
    const SEvpPoint& a = m_points[k - 1];
    const SEvpPoint& b = m_points[k];
    av = b.av;
    if (a.av != b.av || a.tv != b.tv) {
      sv = b.sv;
      tv = t - b.av + b.sv - 1280;
    } else {
      tv = b.tv;
      sv = b.av + b.tv - t + 1280;
    }
    f->over = 0, f->under = 0;
  }
  f->av = static_cast<int16_t>(av);
  f->tv = static_cast<int16_t>(tv);
  f->sv = static_cast<int16_t>(sv);
  f->ev = static_cast<int16_t>(int32_t{f->av} + f->tv - f->sv + 1280 - o);
  return 0;
}

}  // namespace QvAe
