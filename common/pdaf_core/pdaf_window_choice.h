// Choice of the phase grid window the AF follows: the nearest-focusing
// window with a hysteresis on its locus slot, and a ring search outward
// from the grid centre. Layout-free: the planes, their row stride and the
// grid counts are parameters; locus slots come from the caller.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace pdafcore {

// A chosen window: index on the camera's grid (column + columns x row),
// locus slot of its goal, goal, reliability and PafMode.
struct FocusedWindow {
  int32_t index, slot, goal, reliability, paf_mode;
};

// Goal, reliability and PafMode planes of a grid result. The camera's grid
// occupies the first `cols` columns of the first `rows` rows of planes that
// are `stride` words wide.
struct GridPlanes {
  const int32_t* goal;
  const int32_t* reli;
  const int32_t* mode;
  int cols, rows, stride;
  int At(int c, int r) const { return r * stride + c; }
  bool Inside(int c, int r) const { return c >= 0 && r >= 0 && c < cols && r < rows; }
  // Window of a grid index, with its locus slot from `slot(goal)`.
  template <class Slot>
  FocusedWindow Window(int c, int r, Slot slot) const {
    const int i = At(c, r);
    return {c + cols * r, slot(goal[i]), goal[i], reli[i], mode[i]};
  }
};

// ---- nearest-focusing window ---------------------------------------------------

struct NearestState {
  int32_t col = -1, row = -1, slot = -1;
};

// The window of the area (columns c0..c1, rows r0..r1 inclusive) that
// focuses nearest, among those of reliability >= `threshold` and PafMode <=
// 13. The focused window moves to it only when its slot (`slot(goal)`, larger
// = nearer) exceeds the focused slot by 1 (a neighbour) or 2 (farther): a
// noisy frame does not make the choice jump. `restart` forgets the focused
// window (the manual-focus return).
template <class Slot>
FocusedWindow NearestWindow(const GridPlanes& g, NearestState& s, int c0, int r0, int c1, int r1, int32_t threshold,
                            bool restart, Slot slot) {
  const FocusedWindow none{-1, -1, 0, -1, -1};
  if (c0 < 0 || r0 < 0 || !g.Inside(c1, r1)) return none;
  if (restart) s = NearestState{};
  if (s.col < 0 || s.row < 0 || s.slot < 0) {
    s.row = (r0 + r1) >> 1;
    s.col = (c0 + c1) >> 1;
    s.slot = g.Inside(s.col, s.row) ? slot(g.goal[g.At(s.col, s.row)]) : -1;
  }
  int best_c = -1, best_r = -1, best_slot = 0;
  for (int r = r0; r <= r1; ++r)
    for (int c = c0; c <= c1; ++c) {
      const int i = g.At(c, r);
      if (g.reli[i] < threshold || g.mode[i] > 13) continue;
      const int k = slot(g.goal[i]);
      if (best_c < 0 || k >= best_slot) best_c = c, best_r = r, best_slot = k;
    }
  if (best_c < 0) return none;
  if (s.col < 0 || s.row < 0) s.col = best_c, s.row = best_r;
  const int step = std::abs(best_c - s.col) <= 1 && std::abs(best_r - s.row) <= 1 ? 1 : 2;
  if (s.slot + step <= best_slot) s.col = best_c, s.row = best_r;
  if (!g.Inside(s.col, s.row)) return none;
  const FocusedWindow w = g.Window(s.col, s.row, slot);
  s.slot = w.slot;
  return w;
}

// ---- ring search around the centre -------------------------------------------

struct AlternativeArea {
  int first_col, last_col;  // columns searched
  int first_row, last_row;  // rows searched
  int top_limit, bottom_limit;  // row limits of the rings' top and bottom rows
};

struct AlternativeScene {
  bool zoomed;          // zoom step of 5 or more: the centre at once
  bool contrast;        // contrast AF: the centre is not taken first
  bool stop_after_ring; // every ring ends the search (a zoomed tele grid)
  int32_t near_limit;   // goals at or past it are too near
  int32_t zoom_slot;    // locus slot reported with the zoomed centre
};

struct AlternativeState {
  int32_t col = -1, row = -1;
};

// Ring search outward from the grid centre for a reliable window, preferring
// PafMode 2 (normal), then 3 (unsure), then 9 (large defocus); without any, the
// most reliable inner PafMode-2 window, else the centre. `slot(goal)` gives
// the locus slot of a goal.
template <class Slot>
FocusedWindow AlternativeWindow(const GridPlanes& g, AlternativeState& s, const AlternativeArea& a,
                                const AlternativeScene& scene, int32_t threshold, Slot slot) {
  const int cx = g.cols / 2, cy = g.rows / 2;
  const auto take = [&](int c, int r) {
    s.col = c, s.row = r;
    return g.Window(c, r, slot);
  };
  if (scene.zoomed) {
    FocusedWindow w = g.Window(cx, cy, slot);
    w.slot = scene.zoom_slot;
    return w;
  }
  if (!scene.contrast && g.reli[g.At(cx, cy)] >= threshold) return take(cx, cy);
  s.col = cx, s.row = cy;
  // Most reliable candidate of PafModes 2, 3 and 9 (the first found wins ties).
  struct Kept {
    int index = -1;
    int32_t reli = 0;
  } kept[3];
  // The search area comes from the host: a window outside the grid is no candidate.
  const auto visit = [&](int c, int r) {
    if (c < 0 || c >= g.cols || r < 0 || r >= g.rows) return;
    const int i = g.At(c, r);
    if (g.reli[i] < threshold || g.goal[i] >= scene.near_limit) return;
    const int32_t m = g.mode[i];
    const int k = m == 2 ? 0 : m == 3 ? 1 : m == 9 ? 2 : -1;
    if (k < 0 || (kept[k].index >= 0 && g.reli[i] <= kept[k].reli)) return;
    kept[k] = {i, g.reli[i]};
  };
  for (int r = 1; r <= 3; ++r) {
    const int top = std::max({cy - r, a.top_limit, 0}), bottom = std::min({cy + r, a.bottom_limit, g.rows - 1});
    const int left = std::max(cx - r, a.first_col), right = std::min(cx + r, a.last_col);
    const int side_end = std::min(cy + r, a.last_row);
    if (left <= right) {
      for (int c = left; c <= right; ++c) visit(c, top);
      for (int c = left; c <= right; ++c) visit(c, bottom);
    }
    if (top <= side_end)
      for (int row = top; row <= side_end; ++row) {
        visit(left, row);
        visit(right, row);
      }
    if (kept[0].index > 0) break;
    const bool every_edge =
        cy + r >= a.last_row && cx + r >= a.last_col && cx - r <= a.first_col && cy - r <= a.first_row;
    if (every_edge || scene.stop_after_ring) break;
  }
  for (const Kept& k : kept)
    if (k.index >= 0) return take(k.index % g.stride, k.index / g.stride);
  if (g.rows >= 3 && g.cols >= 3) {
    int best = -1;
    int32_t best_reli = 0;
    for (int r = 1; r <= g.rows - 2; ++r)
      for (int c = 1; c <= g.cols - 2; ++c) {
        const int i = g.At(c, r);
        if (g.mode[i] == 2 && g.reli[i] > best_reli) best = i, best_reli = g.reli[i];
      }
    if (best >= 0) return take(best % g.stride, best / g.stride);
  }
  return take(cx, cy);
}

}  // namespace pdafcore
