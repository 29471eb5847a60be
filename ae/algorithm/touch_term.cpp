// Touch term: meters the touch window on the luma grid against the target,
// with a floor that depends on the face term so that a dark touch point
// cannot darken a face too much.
#include "corrections.h"

namespace QvAe {

using namespace Algorithm;

namespace {

// Floor of the touch term: the face-width weight times the face-term limit.
int32_t TouchFloor(const SAeEntry& entry) {
  const SSubjectInfo& f = entry.face1;
  int32_t g = 256;
  if (f.valid != 0) {
    const int32_t share = f.frameWidth == 0 ? 0 : 256 * (int32_t{f.x1} - f.x0) / f.frameWidth;
    static constexpr SPoint kWidth[] = {{16, 256}, {23, 256}, {32, 294}, {40, 307}};
    g = share <= 15 ? 256 : Interpolate(share, kWidth);
  }
  const SMeteringProperty& mp = *m_psMeteringProperty;
  const int32_t F = FaceTerm();
  int32_t h;
  if (mp.rtHdrThisFrame == 1) {
    static constexpr SPoint k[] = {{-256, -153}, {-166, -153}, {-51, -256}};
    h = Interpolate(F, k);
  } else if (mp.hdrAutoThisFrame == 1) {
    static constexpr SPoint k[] = {{-256, -153}, {-192, -153}, {-25, -307}};
    h = Interpolate(F, k);
  } else {
    static constexpr SPoint k[] = {{-256, -128}, {-192, -128}, {-25, -281}};
    h = Interpolate(F, k);
  }
  return Q8(g, h);
}

}  // namespace

int16_t CAlgorithm::GetDeltaEvTouchAe(const SAeEntry* entry, int16_t target, int16_t d) {
  if (!Bound() || entry == nullptr) return 0;
  const SSubjectInfo& t = entry->touch;
  if (t.frameWidth == 0 || t.frameHeight == 0) return 0;
  SAeDebugInfo& dbg = *m_psDebugInfo;
  if (t.valid == 0) {
    m_touchLogY = 0;
    dbg.touchDeltaEv = 0;
    dbg.touchCell[0] = dbg.touchCell[1] = 0;
    dbg.touchSlots[0] = dbg.touchSlots[1] = 0;
    return 0;
  }
  // Without a grid there is no touch luminance: no term.
  if (entry->lumaGrid == nullptr) {
    dbg.touchDeltaEv = 0;
    return 0;
  }
  // The reference cell, held inside the grid for boxes at or past its edge.
  const int32_t i = Clamp(static_cast<int32_t>(t.x0 * 64.0 / t.frameWidth + 0.5), 0, kGridW - 1);
  const int32_t r = Clamp(static_cast<int32_t>(t.y0 * 48.0 / t.frameHeight + 0.5), 0, kGridH - 1);
  const uint32_t y = TouchWindowY(entry->lumaGrid, i, r);
  // A new touch point restarts the motion history and the convergence count.
  if (i != dbg.touchCell[0] || r != dbg.touchCell[1]) {
    m_psState->m_rings.motion.Fill(1);
    m_psState->m_live.convFrameCounter[1] = 0;
  }
  dbg.touchCell[0] = S16(i);
  dbg.touchCell[1] = S16(r);

  m_touchLogY = S16(LogY(y));
  const int32_t v = m_touchLogY - target - d - 76;
  int32_t w;
  if (m_psMeteringProperty->rtHdrThisFrame == 1 && m_psExposureProperty->video != 1) {
    static constexpr SPoint k[] = {{-716, -230}, {-563, -128}, {-307, 0}, {307, 0}, {614, 256}};
    w = Interpolate(v, k);
  } else if (m_psExposureProperty->video == 1) {
    static constexpr SPoint k[] = {{-768, -230}, {-563, -179}, {-51, 0}, {51, 0}, {588, 256}, {768, 409}};
    w = Interpolate(v, k);
  } else {
    static constexpr SPoint k[] = {{-768, -230}, {-563, -179}, {-307, 0}, {307, 0}, {588, 256}, {768, 409}};
    w = Interpolate(v, k);
  }
  const int32_t term = Q8(w, SubjectZoomFade());
  const int32_t floor = TouchFloor(*entry);
  const int32_t result = term > floor ? term : floor;
  dbg.touchSlots[0] = dbg.touchSlots[1] = 0;
  dbg.touchDeltaEv = S16(result);
  return S16(result);
}

}  // namespace QvAe
