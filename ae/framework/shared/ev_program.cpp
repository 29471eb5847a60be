// EV-program rewrites: the Av hysteresis and the manual Av and Tv.
#include <algorithm>

#include "ae_tuning.h"

namespace QvAe {

// Rewrites the points of an EV program in place, shifting the Tv at a switch to the previous Av or
// forcing one Av or Tv on the whole array.
void CEvProgram::ApplyHysterisys(int16_t previousAv) {
  const uint16_t n = std::min<uint16_t>(m_tableHeader.count, kMaxPoints);
  const int16_t width = static_cast<int16_t>(m_sceneHeader.avHysteresis);
  for (uint16_t i = 1; i < n; ++i) {
    // Both ends move by the same width, so their Tv distance stays.
    if (m_points[i].av == previousAv && m_points[i].av != m_points[i - 1].av) {
      m_points[i - 1].tv = static_cast<int16_t>(m_points[i - 1].tv - width);
      m_points[i].tv = static_cast<int16_t>(m_points[i].tv - width);
    }
  }
}

void CEvProgram::SetManualAv(int16_t av) {
  for (SEvpPoint& p : m_points) p.av = av;
}

void CEvProgram::SetManualTv(int16_t tv) {
  for (SEvpPoint& p : m_points) p.tv = tv;
}

}  // namespace QvAe
