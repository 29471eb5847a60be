/*
 * Synthesises the luma grid, colour planes and histograms of a test scene as they would look at a
 * given exposure, with 256 units to one EV. Apply queues an exposure, and Render takes the next
 * one from the queue, computes each cell from the scene kind, faces and flash, and fills the
 * entry. The entry receives pointers into the scene's own vectors, so the scene must outlive their
 * use, and the next Render overwrites the data.
 */
#include "ae_scene.h"

#include <cmath>

namespace fakehost {
// The macro's value becomes part of the linked names, so units built with different values do not
// link to each other, while callers still write fakehost::AeScene.
inline namespace QV_AE_SCENE_LAYOUT {

AeScene::AeScene(Kind kind, int32_t sceneEv, int32_t grey, int frameDelay)
    : grid(kW * kH), red(kW * kH), green(kW * kH), blue(kW * kH), redHist(128), greenHist(128),
      blueHist(128), m_kind(kind), m_sceneEv(sceneEv), m_grey(grey), m_delay(frameDelay),
      m_frameEv(sceneEv) {
  // The queue keeps this length, and its first frames are exposed at sceneEv.
  m_pending.assign(static_cast<size_t>(m_delay), sceneEv);
}

void AeScene::Apply(int32_t ev) {
  if (m_pending.empty()) {
    m_frameEv = ev;
    return;
  }
  // Only the newest slot changes, so the last Apply before a Render wins. With a delay of 2, the
  // queue {S, S} becomes {S, A}: the next Render uses S and the one after it uses A.
  m_pending.back() = ev;
}

void AeScene::SetFace(int slot, int r0, int c0, int r1, int c1, int32_t offset) {
  m_faces[slot] = Face{true, r0, c0, r1, c1, offset};
  m_reportFaces = true;
}

SSubjectInfo AeScene::FaceRecord(int slot) const {
  const Face& f = m_faces[slot];
  if (!f.on) return SSubjectInfo{};
  // Multiplying before dividing matters, as c / kW alone would truncate to 0 inside the grid.
  const auto x = [&](int c) { return static_cast<uint16_t>(c * m_frameW / kW); };
  const auto y = [&](int r) { return static_cast<uint16_t>(r * m_frameH / kH); };
  return SSubjectInfo{x(f.c0), y(f.r0), x(f.c1), y(f.r1), m_frameW, m_frameH, 1};
}

int32_t AeScene::CellOffset(int row, int col) const {
  // Faces override the scene kind, and where two overlap the lower slot wins.
  for (const Face& f : m_faces) {
    if (f.on && row >= f.r0 && row < f.r1 && col >= f.c0 && col < f.c1) return f.offset;
  }
  // Centre region: the middle third of the frame in both directions.
  const bool centre = row >= 16 && row < 32 && col >= 22 && col < 42;
  switch (m_kind) {
    case kCentreBright: return centre ? 512 : 0;      // subject 2 EV above the rest
    case kBacklit: return centre ? -256 : 512;        // dark subject, bright surround
    case kDark: return -1536;                         // 6 EV below mid-grey at sceneEv
    case kBacklitSubject:                             // a quarter of the frame 3 EV under
      return (row >= 12 && row < 36 && col >= 16 && col < 48) ? -768 : 640;
    case kDarkMacro: return (row < 18 && col < 24) ? 768 : -1280;
    case kCloudy: return row < 24 ? 384 : -1024;
    case kSpotlit: return (row >= 21 && row < 27 && col >= 28 && col < 36) ? 1536 : -1024;
    case kWindowLit: return (row < 18 && col < 24) ? 1536 : -768;
    case kUniform:
    case kColourChart:
    case kFlashPortrait:
    case kFlashOffCentre: break;
  }
  return 0;
}

int32_t AeScene::CellDistance(int row, int col) const {
  switch (m_kind) {
    case kFlashPortrait: return row < 8 ? 8 : 1;
    case kFlashOffCentre: return (row >= 6 && row < 18 && col >= 8 && col < 24) ? 1 : 4;
    default: break;
  }
  // Distance 0 means that the flash adds nothing to the cell.
  return 0;
}

uint16_t AeScene::CellValue(int row, int col, int32_t ev) const {
  // Patches are 3 rows by 4 columns, numbered 16 to a row: cell (4, 9) is in patch 16 + 2 = 18,
  // black once m_blackPatches exceeds 18.
  if ((row / 3) * 16 + col / 4 < m_blackPatches) return 0;
  double v = std::pow(2.0, (m_grey + CellOffset(row, col) + m_sceneEv - ev) / 256.0);
  const int32_t d = CellDistance(row, col);
  // Flash light is added linearly and falls with the square of the distance, so d = 4 gets 1/16 of
  // what d = 1 gets. It depends on ev but not on m_sceneEv.
  if (m_flashIntensity > 0 && d > 0)
    v += m_flashIntensity / 256.0 * std::pow(2.0, (m_grey + m_flashReachEv - ev) / 256.0) / (d * d);
  v = std::floor(v);
  return static_cast<uint16_t>(v < 0 ? 0 : (v > 4095 ? 4095 : v));
}

uint16_t AeScene::CellRed(int row, int col, uint16_t v) const {
  const bool centre = row >= 21 && row < 27 && col >= 28 && col < 36;
  if (m_kind != kColourChart || !centre) return v;
  const uint32_t r = uint32_t{v} * 362 / 256;  // 2^0.5
  return static_cast<uint16_t>(r > 4095 ? 4095 : r);
}

void AeScene::Render(SAeEntry* e) {
  if (!m_pending.empty()) {
    m_frameEv = m_pending.front();
    // The last slot is kept, so the newest exposure repeats until Apply changes it.
    for (size_t i = 0; i + 1 < m_pending.size(); ++i) m_pending[i] = m_pending[i + 1];
  }
  for (uint32_t& b : redHist) b = 0;
  for (uint32_t& b : greenHist) b = 0;
  for (uint32_t& b : blueHist) b = 0;
  for (int r = 0; r < kH; ++r) {
    for (int c = 0; c < kW; ++c) {
      const uint16_t v = CellValue(r, c, m_frameEv);
      const int i = r * kW + c;
      grid[i] = green[i] = blue[i] = v;
      red[i] = CellRed(r, c, v);
      // Shifting by 5 maps values 0 to 4095 onto the 128 bins, so 4095 lands in bin 127.
      redHist[red[i] >> 5] += m_pixelsPerCell;
      greenHist[v >> 5] += m_pixelsPerCell;
      blueHist[v >> 5] += m_pixelsPerCell;
    }
  }
  // m_highlights counts thousandths of the frame, added on top of the cells already counted.
  const uint32_t top = kW * kH * m_pixelsPerCell / 1000 * m_highlights;
  redHist[127] += top;
  greenHist[127] += top;
  blueHist[127] += top;
  if (m_reportFaces) {
    e->face1 = FaceRecord(0);
    e->face2 = FaceRecord(1);
  }
  e->lumaGrid = grid.data();
  e->redPlane = red.data();
  e->greenPlane = green.data();
  e->bluePlane = blue.data();
  e->redHist = redHist.data();
  e->greenHist = greenHist.data();
  e->blueHist = blueHist.data();
  e->wbGainR = 256;
  e->wbGainB = 256;
}

}  // namespace QV_AE_SCENE_LAYOUT
}  // namespace fakehost
