// Writers of the application processor's AF windows and filters, shared by the
// rear and front AF libraries. The window writers are templates over a layout
// type that says where the windows lie in the ROI record and which host slots
// and entries take them:
//
//   struct Layout {
//     using Roi = ...;                                  // window list record
//     static uint16_t Count(const Roi*);
//     static uint16_t* Window(Roi*, int i);             // start x, start y, end x, end y
//     static uint32_t Width(int cam), Height(int cam);  // image size
//     static uint32_t Chip(int cam);                    // 0 Wrn, 1 QC
//     static void SendWrnRoi(int cam, Roi*);            // first window and count
//     static _QcApRoiBlock* QcRoiBlock(int cam);
//     static int SendQcRoi(int cam, _QcApRoiBlock*);
//     static bool QcFixedWindow(int cam);               // the lower-right window too
//     static void StoreWindow0(int cam, const uint16_t* window);
//     static constexpr bool kShiftedEndAtMargin;        // see ClampApWindow
//   };
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "af_shared_types.h"

namespace af_ap {

inline constexpr int32_t kApMargin = 76;
inline constexpr int32_t kApBorder = 10;
inline constexpr uint32_t kQcCellRecords = 16;

// One window into the frame with the 76-pixel margin; all edges even. A
// window moved right off the near margin keeps its end at most W - 76 when
// `shifted_end_at_margin` is set; otherwise its end is pulled back to W - 76
// only when it would pass W.
inline void ClampApWindow(uint16_t* w, int32_t W, int32_t H, bool shifted_end_at_margin) {
  int32_t v[4] = {w[0], w[1], w[2], w[3]};
  const int32_t lim[2] = {W - kApMargin, H - kApMargin};
  const int32_t size[2] = {W, H};
  for (int a = 0; a < 2; ++a) {
    int32_t& s = v[a];
    int32_t& e = v[a + 2];
    if (e >= lim[a]) {
      const int32_t d = e - lim[a];
      e = lim[a];
      s = std::max(s - d, kApMargin);
    }
    if (s < kApMargin) {
      e += kApMargin - s;
      if (e > (shifted_end_at_margin ? lim[a] : size[a])) e = lim[a];
      s = kApMargin;
    }
  }
  for (int i = 0; i < 4; ++i) w[i] = static_cast<uint16_t>(v[i] & ~1);
}

// Windows inside the frame with a 10-pixel border, the size kept by shifting;
// the end y of a window moved down from the top stays above 0.84 x H.
template <class L>
void CheckAndModifyApRoiValidityT(int cam, typename L::Roi* roi) {
  const int32_t W = static_cast<int32_t>(L::Width(cam));
  const int32_t H = static_cast<int32_t>(L::Height(cam));
  const int32_t xmax = W - kApBorder, ymax = H - kApBorder;
  const int32_t ytop = static_cast<int32_t>(0.84 * H);
  for (int i = 0; i < L::Count(roi); ++i) {
    uint16_t* w = L::Window(roi, i);
    int32_t sx = w[0], sy = w[1], ex = w[2], ey = w[3];
    if (sx < kApBorder) {
      ex = std::min(ex - sx + kApBorder, xmax);
      sx = kApBorder;
    }
    if (ex > xmax) {
      sx += xmax - ex;
      ex = xmax;
    }
    if (sy < kApBorder) {
      ey = std::min(ey - sy + kApBorder, ytop);
      sy = kApBorder;
    }
    if (ey > ymax) {
      sy += ymax - ey;
      ey = ymax;
    }
    // A window larger than the frame keeps its start on the image.
    w[0] = static_cast<uint16_t>(std::max(sx, 0));
    w[1] = static_cast<uint16_t>(std::max(sy, 0));
    w[2] = static_cast<uint16_t>(std::max(ex, 0));
    w[3] = static_cast<uint16_t>(std::max(ey, 0));
  }
}

// Fills the QC ROI block with a 4 x 4 cell grid per window (the second window
// is skipped) and, where the layout asks, the fixed lower-right window; then
// hands the block to the host. Records stop at the count the header announces.
template <class L>
int SetRoiQcApT(int cam, typename L::Roi* roi) {
  _QcApRoiBlock* block = L::QcRoiBlock(cam);
  if (!block) return 0;
  const bool fixed = L::QcFixedWindow(cam);
  const uint32_t capacity = kQcCellRecords + (fixed ? 1 : 0);
  block->word0 = 1;
  block->word1 = 1;
  block->count = capacity;
  const uint32_t W = L::Width(cam), H = L::Height(cam);
  _QcApRoiRecord* rec = block->records;
  uint32_t b = 0;
  for (int i = 0; rec && i < L::Count(roi); ++i) {
    const uint16_t* w = L::Window(roi, i);
    if (i == 1 || w[2] == 0 || w[3] == 0) continue;
    if (b > 0) break;  // the host's array holds the announced records only: one window's
    const int32_t cw = ((static_cast<int32_t>(w[2]) - w[0]) / 4) & ~1;
    const int32_t ch = ((static_cast<int32_t>(w[3]) - w[1]) / 4) & ~1;
    for (uint32_t r = 0; r < 4; ++r) {
      for (uint32_t c = 0; c < 4; ++c) {
        _QcApRoiRecord& q = rec[b + 4 * r + c];
        q.zero0 = 0;
        q.x = static_cast<uint32_t>(w[0] + static_cast<int32_t>(c) * cw);
        q.y = static_cast<uint32_t>(w[1] + static_cast<int32_t>(r) * ch);
        q.width_minus_1 = static_cast<uint32_t>(cw - 1);
        q.height_minus_1 = static_cast<uint32_t>(ch - 1);
        q.zero20 = 0;
        q.index = static_cast<int32_t>(b + 4 * r + c);
        q.enable = 1;
      }
    }
    if (fixed) {
      _QcApRoiRecord& q = rec[b + 16];
      q.zero0 = 0;
      q.x = W - W / 9;
      q.y = H - H / 9;
      q.width_minus_1 = W / 10;
      q.height_minus_1 = H / 10;
      q.zero20 = 0;
      q.index = 16;
      q.enable = 1;
    }
    b += 17;
  }
  return L::SendQcRoi(cam, block);
}

// Clamps every window with both end corners set, sends the list by platform
// and keeps window 0 as the shared AF and AP ROI. A zero image size sends
// nothing.
template <class L>
void SetApRoiT(int cam, typename L::Roi* roi) {
  const int32_t W = static_cast<int32_t>(L::Width(cam));
  const int32_t H = static_cast<int32_t>(L::Height(cam));
  if (W == 0 || H == 0) return;
  for (int i = 0; i < L::Count(roi); ++i) {
    uint16_t* w = L::Window(roi, i);
    if (w[2] == 0 || w[3] == 0) continue;
    ClampApWindow(w, W, H, L::kShiftedEndAtMargin);
  }
  const uint32_t chip = L::Chip(cam);
  if (chip == 1) SetRoiQcApT<L>(cam, roi);
  else if (chip == 0) L::SendWrnRoi(cam, roi);
  L::StoreWindow0(cam, L::Window(roi, 0));
}

// ---- QC filter block tree ------------------------------------------------

struct QcCoeffSet {
  float v[10];
};
inline constexpr QcCoeffSet kQcCoeffH{{0.178589f, 0.0f, -0.178589f, 1.723693f, -0.808777f, 0.3125f, 0.0f, -0.3125f,
                                       1.157227f, -0.609802f}};
inline constexpr QcCoeffSet kQcCoeffS{{-1.0f, 0.0f, 1.0f, 0.8763f, -0.666f, -1.0f, 0.0f, 1.0f, 0.1449f, -0.6198f}};
inline constexpr QcCoeffSet kQcCoeffL{{0.092346f, 0.0f, -0.092346f, 1.712158f, -0.815308f, 0.112976f, 0.0f,
                                       -0.112976f, 1.86969f, -0.898743f}};
inline constexpr QcCoeffSet kQcCoeffN{{0.26f, 0.0f, -0.26f, 1.308f, -0.6975f, 0.26f, 0.0f, -0.026f, 0.6344f,
                                       -0.5918f}};

inline constexpr uint32_t kQcLevelTable[kQcFilterLevelEntries] = {0, 0, 0, 0, 0, 0, 1, 1, 2, 3, 4, 5, 7, 9, 11, 13, 16};
// Entry i: 16384 x (i / 32)^(1 / 2.2), rounded.
inline constexpr uint32_t kQcGammaTable[kQcGammaEntries] = {
    0,     3390,  4646,  5586,  6367,  7047,  7655,  8211,  8725,  9205,  9656,  10084, 10491, 10879, 11252, 11610,
    11956, 12290, 12614, 12927, 13232, 13529, 13818, 14100, 14376, 14645, 14908, 15166, 15419, 15667, 15910, 16149};

// One filter block; the word at 36 is written only when `word36` is given.
inline void FillQcFilterBlock(_QcFilterBlock* f, uint32_t level, const QcCoeffSet& set, const int32_t* word36) {
  if (!f) return;
  f->word0 = 1;
  f->word4 = 0;
  if (_QcFilterZeroBlock* z = f->zero) {
    z->word0 = 0;
    z->word4 = 0;
    if (z->words) std::memset(z->words, 0, kQcFilterZeroWords * sizeof(uint32_t));
  }
  if (_QcFilterCoeffBlock* c = f->coeff) {
    c->enable = 1;
    std::memcpy(c->coeff, set.v, sizeof set.v);
  }
  if (word36) f->word36 = *word36;
  if (_QcFilterLevelBlock* l = f->level) {
    l->level = level;
    l->word4 = 16;
    l->count = kQcFilterLevelEntries;
    if (l->table) std::memcpy(l->table, kQcLevelTable, sizeof kQcLevelTable);
  }
}

inline void FillQcLumaBlock(_QcLumaBlock* b, bool binned_video) {
  if (!b) return;
  b->word0 = 1;
  b->word4 = binned_video ? 1 : 0;
  b->word8 = 0;
  b->word12 = 3;
  if (b->weights) {
    b->weights[0] = 0.213f;
    b->weights[1] = 0.715f;
    b->weights[2] = 0.072f;
  }
}

inline void FillQcGammaBlock(_QcGammaBlock* g) {
  if (!g) return;
  g->count = kQcGammaEntries;
  if (g->table) std::memcpy(g->table, kQcGammaTable, sizeof kQcGammaTable);
}

inline void FillQcSlot2Block(_QcSlot2Block* b) {
  if (!b) return;
  b->word0 = 0;
  b->word4 = 1;
  b->word8 = 1;
}

// Slots of the filter block set.
inline constexpr int kQcLumaSlot = 0, kQcGammaSlot = 1, kQcSlot2 = 2, kQcFilter1Slot = 3, kQcFilter0Slot = 4,
                     kQcFilter2Slot = 5;
template <class T>
T* QcBlockAt(_QcFilterBlockSet* set, int slot) {
  return set ? static_cast<T*>(set->slot[slot].block) : nullptr;
}

// ---- Wrn filter configuration --------------------------------------------

inline constexpr int16_t kWrnFilterBright[17] = {156, 138, 88, 22, -41, -86, -103, -93, -65,
                                                 -30, 0,   19, 26, 23,  16,  9,    3};
inline constexpr int16_t kWrnFilterFace[17] = {71, 69, 64, 56, 45, 33, 19, 6, -8, -20, -30, -38, -43, -46, -46, -44, -39};
inline constexpr int16_t kWrnFilterTripod[17] = {-100, -94, -79, -55, -28, 0, 24, 42, 51, 53, 48, 38, 27, 15, 6, 0, -3};

// Everything but the first filter and its word.
inline void FillWrnApFilterCommon(_WrnApFilterConfig* c) {
  static constexpr uint8_t kHead[10] = {1, 2, 1, 2, 1, 8, 3, 1, 4, 1};
  static constexpr uint16_t kLevels[32] = {0,    32,   64,   96,   128,  160,  192,  224,  256,  320,  384,
                                           448,  512,  576,  640,  704,  768,  896,  1024, 1152, 1280, 1536,
                                           1792, 2048, 2304, 2560, 2816, 3072, 3328, 3584, 3840, 4095};
  static constexpr uint8_t kSelect[8] = {0, 0, 1, 1, 2, 0, 1, 1};
  static constexpr int16_t kExtra[27] = {70, 26, 8,  -24, -29,  -2,  21,  -414, 427, -285, -27, 124, 0, 2,
                                         0,  -1, 0,  -1,  0,    -228, 325, -257, -113, -22, 0,   3840, 1};
  std::memset(c, 0, sizeof *c);
  std::memcpy(c->head, kHead, sizeof kHead);
  std::memcpy(c->level_table_a, kLevels, sizeof kLevels);
  std::memcpy(c->level_table_b, kLevels, sizeof kLevels);
  std::memcpy(c->select, kSelect, sizeof kSelect);
  c->filter1_tail[0] = -1;
  c->filter1_tail[1] = 1;
  std::memcpy(c->filter2, kWrnFilterBright, sizeof kWrnFilterBright);
  c->filter2_tail[0] = -1;
  c->filter2_tail[1] = 1;
  std::memcpy(c->extra, kExtra, sizeof kExtra);
}

}  // namespace af_ap
