// Face term: meters the host's two face boxes on the luma grid against the
// target, blends them by size, maps the result through the face curve and
// smooths it into the face delta EV that many corrections read. The front
// library supplies its own form of these two functions, so they live apart.
#include "corrections.h"

namespace QvAe {

using namespace Algorithm;

namespace {

// A face the term measures: valid, with a box of positive width and height.
bool Measured(const SSubjectInfo& f) { return f.valid != 0 && f.x1 > f.x0 && f.y0 < f.y1; }

// Offset of the face target from the scene Bv.
int32_t FaceOffset(int32_t bv) {
  const int32_t diagram = Diagram();
  if (diagram == 50) {
    static constexpr SPoint k[] = {{-256, 243}, {122, 204}, {332, 128}, {814, 115}, {1024, 76},
                                   {1408, 76},  {1920, 51}, {2304, 38}, {2816, 25}};
    return Interpolate(bv, k);
  }
  if (diagram == 44) {
    static constexpr SPoint k[] = {{768, 25}, {1024, 51}, {2304, 51}, {2560, 25}};
    return Interpolate(bv, k);
  }
  static constexpr SPoint k[] = {{-256, 128}, {122, 115}, {332, 76},  {814, 89}, {1024, 76}, {1408, 76},
                                 {1920, 64},  {2304, 25}, {2816, 0}, {3072, 0}, {3456, 0},  {3712, -25}};
  return Interpolate(bv, k);
}

}  // namespace

int16_t CAlgorithm::dataPreparationFace(const SAeEntry* entry, const SSubjectInfo* face, int16_t target,
                                        int16_t d, bool primary) {
  if (!Bound() || entry == nullptr || face == nullptr || entry->lumaGrid == nullptr) return 0;
  const SSubjectInfo& f = *face;
  // The box maps to the grid through the frame size: without one there is
  // nothing to measure.
  if (f.frameWidth == 0 || f.frameHeight == 0) return 0;
  const int32_t h = SubjectShare(f.y0, f.y1, f.frameHeight);
  const int32_t o = FaceOffset(entry->bv);

  // The box in grid cells, shrunk by one cell on every side.
  const double w = f.frameWidth, ht = f.frameHeight;
  const int32_t c0 = static_cast<int32_t>(f.x0 * 64.0 / w + 1);
  const int32_t r0 = static_cast<int32_t>(f.y0 * 48.0 / ht + 1);
  int32_t c1 = static_cast<int32_t>(f.x1 * 64.0 / w - 1);
  int32_t r1 = static_cast<int32_t>(f.y1 * 48.0 / ht - 1);
  if (c0 > kGridW - 1 || r0 > kGridH - 1 || c1 < c0 || r1 < r0) return 0;
  if (r1 > kGridH - 1) r1 = kGridH - 1;
  if (c1 > kGridW - 1) c1 = kGridW - 1;
  if (primary) {
    int16_t* box = m_psDebugInfo->brightCellBox;
    box[0] = S16(256 * c0);
    box[1] = S16(256 * r0);
    box[2] = S16(256 * c1);
    box[3] = S16(256 * r1);
  }

  // Clip levels around the target luminance: the border of a small face
  // may hold the background, so it is clipped harder.
  const int32_t D = static_cast<int32_t>(Fix::Pow2Ranged(m_psMeteringProperty->targetLevel) / 256);
  const int32_t F = 2 * D;
  const int32_t G = h < 16 ? 2 * D : (h <= 32 ? 2 * D - (h - 16) * D / 16 : D);
  const bool core = c1 - c0 > 2 && r1 - r0 > 2;
  const uint16_t* grid = entry->lumaGrid;
  uint32_t sum = 0, weights = 0;
  for (int32_t r = r0; r <= r1; ++r) {
    for (int32_t c = c0; c <= c1; ++c) {
      const int32_t y = grid[r * kGridW + c];
      if (r == r0 || r == r1 || c == c0 || c == c1) {
        sum += static_cast<uint32_t>(y < G ? y : G);
        weights += 1;
      } else if (core && r >= r0 + 2 && r <= r1 - 2 && c >= c0 + 2 && c <= c1 - 2) {
        sum += 8u * static_cast<uint32_t>(y);
        weights += 8;
      } else {
        sum += 4u * static_cast<uint32_t>(y < F ? y : F);
        weights += 4;
      }
    }
  }
  int32_t E = 0;
  if (weights != 0) {
    const int32_t logY = LogY(sum / weights);
    if (primary) Words().faceLogY = S16(logY);
    E = logY - target - o - d;
  }
  static constexpr SPoint kSize[] = {{8, 0}, {16, 256}, {32, 256}, {48, 307}};
  const int32_t s = h <= 7 ? 0 : Interpolate(h, kSize);
  const int32_t comp = m_psControlProperty ? m_psControlProperty->evCompensation : 0;
  static constexpr SPoint kComp[] = {{256, 256}, {384, 179}, {512, 0}};
  const int32_t k = Interpolate(comp < 0 ? -comp : comp, kComp);
  return S16(Q8(Q8(E, s), k));
}

int16_t CAlgorithm::GetDeltaEvFace(const SAeEntry* entry, int16_t target, int16_t d) {
  if (!Bound() || entry == nullptr) return 0;
  SAeDebugInfo& dbg = *m_psDebugInfo;
  SStateValues& values = Values();
  // A capture of diagram 5 keeps the face term of the preview.
  if (values.captureHint == 3 && Diagram() == 5) return dbg.faceDeltaEv;
  if (Zoom() <= 2500)
    for (int16_t& b : dbg.brightCellBox) b = 0;

  const SSubjectInfo& f1 = entry->face1;
  const SSubjectInfo& f2 = entry->face2;
  int32_t w1 = 0, w2 = 0, e1 = 0, e2 = 0;
  if (Measured(f1)) {
    w1 = f1.x1 - f1.x0;
    e1 = dataPreparationFace(entry, &f1, target, d, true);
  }
  if (Measured(f2)) {
    w2 = f2.x1 - f2.x0;
    e2 = dataPreparationFace(entry, &f2, target, d, false);
  }

  // Two faces: the narrower one counts by its width; faces of a similar
  // size give the larger term, a much wider one its own term.
  int32_t e = e1;
  if (f1.valid == 1 && f2.valid == 1) {
    int32_t m = 0;
    if (w1 != 0 && w2 != 0) {
      if (w1 < w2) {
        e1 = w1 * e1 / w2;
        m = w2 * 256 / w1;
      } else {
        e2 = w2 * e2 / w1;
        m = w1 * 256 / w2;
      }
    }
    const int32_t o = m <= 383 ? 256 : (m <= 537 ? 256 - 256 * (m - 384) / 153 : 0);
    const int32_t ew = w1 < w2 ? e2 : e1;
    e = (o * (e1 > e2 ? e1 : e2) + (256 - o) * ew) >> 8;
  }
  m_blendedFaceTerm = S16(e);
  dbg.hdrSlot422 = S16(e);

  int32_t v;
  if (m_psExposureProperty->video == 1) {
    static constexpr SPoint kVideo[] = {{-204, -204}, {0, 0}, {76, 76}};
    v = Interpolate(e, kVideo);
  } else {
    const bool rtHdr = m_psMeteringProperty->rtHdrThisFrame == 1;
    const SS16Table* t = m_psAlgorithmConfig ? &m_psAlgorithmConfig->tables[rtHdr ? 8 : 7] : nullptr;
    const int16_t* data = t ? ConfigTable(*t, 2) : nullptr;
    v = data ? Curve::InterpolatePairs(e, data, t->count) : 0;
  }
  // Without a luma grid no face was measured: no face term.
  if ((f1.valid != 1 && f2.valid != 1) || entry->lumaGrid == nullptr) v = 0;
  if (values.flashState == kFlashIdle) {
    const int32_t ev = CurrentEv();
    const int32_t u = ev < 0 ? 128 : (ev <= 256 ? ev / 2 + 128 : 256);
    v = Q8(v, u);
  }
  v = Q8(v, SubjectZoomFade());
  SMeteringStateWords& words = Words();
  if (m_psExposureProperty->evCompTableFlag == 1) {
    if (m_psState->m_live.captureInfoCode != 0) v = words.heldFace;
    else words.heldFace = 0;
  }
  int32_t a = v;
  if (CContext* ctx = CContext::GetInstance()) {
    SAeEntry* host = const_cast<SAeEntry*>(entry);
    a = ctx->ConvSpeedCtrlSelectFaceDeltaEv(host, S16(v), &host->face1, &host->face2);
  }
  if (Diagram() == 5 && a < -204) a = -204;

  auto& filters = m_temporal.subject;
  const int16_t r = FilterTerm(filters.faceOutput, a, 25, 20);
  const int16_t l1 = FilterTerm(filters.firstFace, e1, 25, 20);
  const int16_t l2 = FilterTerm(filters.secondFace, e2, 25, 20);

  dbg.faceValidWord = S16(static_cast<int32_t>(static_cast<uint32_t>(f1.valid) << 8));  // any host word
  dbg.faceDeltaEv = r;
  dbg.faceTopBinCopy = m_topBinCopy;
  if (w1 != 0) {
    dbg.faceCount = S16(w2 != 0 ? 2 : 1);
    dbg.rtHdrFaceWidthShare = S16(SubjectShare(f1.y0, f1.y1, f1.frameHeight));
    dbg.secondFaceHeightShare = S16(w2 != 0 ? SubjectShare(f2.y0, f2.y1, f2.frameHeight) : 0);
  } else {
    dbg.faceCount = 0;
    dbg.secondFaceHeightShare = 0;
    dbg.rtHdrFaceWidthShare = 0;
  }
  dbg.faceValue = l1;
  dbg.secondFaceValue = l2;

  words.filteredFirstFace = l1;
  words.filteredSecondFace = l2;
  words.blendedFace = S16(e);
  setFdPreGammaFactor();
  words.lastFace = r;
  return r;
}

}  // namespace QvAe
