// Window geometry of a phase grid: the sensor rectangle of a window, the
// window under a point and the window covering a box. Layout-free: the grid
// pitch and counts are parameters, the rectangle type is read by field name.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace pdafcore {

struct GridPitch {
  int32_t x0, px, y0, py;
};

// Rectangle of the window at `index` on a `cols` x `rows` grid. An index
// outside the grid (the main window among them), or `centre_only`, takes the
// centre window. Answers 1 when the rectangle lies inside the crop, else -1
// with a 480 x 480 box around the crop centre.
template <class Rect>
int WindowRectangle(const GridPitch& g, int index, int cols, int rows, bool centre_only, int16_t crop_w,
                    int16_t crop_h, Rect& r) {
  int row = cols > 0 ? index / cols : -1;
  int col = index - row * cols;
  if (row < 0 || row >= rows || col < 0 || centre_only) {
    row = rows / 2;
    col = cols / 2;
  }
  r.x = static_cast<uint16_t>(g.x0 + g.px * col);
  r.y = static_cast<uint16_t>(g.y0 + g.py * row);
  r.x_end = static_cast<uint16_t>(r.x + g.px);
  r.y_end = static_cast<uint16_t>(r.y + g.py);
  const int xe = r.x_end & ~2, ye = r.y_end & ~2, ys = r.y & ~2;
  if (xe < crop_w && ye > ys && r.x < r.x_end && ye < crop_h) return 1;
  r.x = static_cast<uint16_t>(crop_w / 2 - 240);
  r.y = static_cast<uint16_t>(crop_h / 2 - 240);
  r.x_end = static_cast<uint16_t>(crop_w / 2 + 240);
  r.y_end = static_cast<uint16_t>(crop_h / 2 + 240);
  return -1;
}

// First window (index order) whose rectangle holds the point, or -1; a
// rejected rectangle ends the search. `rect(index, out)` is the rectangle
// lookup of the calling camera.
template <class Rect, class RectOf>
int WindowOfPoint(int count, int32_t x, int32_t y, RectOf rect) {
  for (int i = 0; i < count; ++i) {
    Rect r{};
    if (rect(i, r) < 0) return -1;
    if (r.x <= x && x < r.x_end && r.y <= y && y < r.y_end) return i;
  }
  return -1;
}

struct BoxGrid {
  GridPitch pitch;
  int32_t cols, rows, x_limit, y_limit;
};

struct WindowMatch {
  int32_t valid, index, coverage;
};

// Window under the centre of a box and the share of the window the box
// covers (percent). `skip_row` shifts the row by one (a grid whose first row
// lies outside the crop); `cells` is the grid's window count. An index past
// the grid is stored in `bad_index` and answers the grid centre.
inline WindowMatch WindowOfBox(const BoxGrid& g, bool skip_row, int32_t cells, int32_t cx, int32_t cy, int32_t w,
                               int32_t h, int32_t& bad_index) {
  bad_index = -1;
  if (cx >= g.x_limit || cy >= g.y_limit) return {0, cells / 2, 100};
  const auto cell = [](int32_t v, int32_t o, int32_t p, int32_t n) {
    if (v <= o) return 0;
    if (v >= o + n * p) return n - 1;
    return (v - o) / p;
  };
  const int32_t col = cell(cx, g.pitch.x0, g.pitch.px, g.cols);
  const int32_t r = cell(cy, g.pitch.y0, g.pitch.py, g.rows);
  const int32_t index = (r + (skip_row ? 1 : 0)) * g.cols + col;
  if (index >= cells) {
    bad_index = index;
    return {0, cells / 2, 100};
  }
  const int32_t wx = g.pitch.x0 + col * g.pitch.px, wy = g.pitch.y0 + r * g.pitch.py;
  const auto overlap = [](int32_t s0, int32_t e0, int32_t s1, int32_t e1) {
    return static_cast<uint16_t>(std::min(e0, e1) - std::max(s0, s1) + 1);
  };
  const uint32_t ow = overlap(wx, wx + g.pitch.px - 1, cx - w / 2, cx + w / 2);
  const uint32_t oh = overlap(wy, wy + g.pitch.py - 1, cy - h / 2, cy + h / 2);
  const uint32_t cov = (ow * 100u / static_cast<uint32_t>(g.pitch.px)) * (oh * 100u / static_cast<uint32_t>(g.pitch.py)) / 100u;
  return {1, index, static_cast<int32_t>(cov)};
}

// ---- focus map ---------------------------------------------------------------

// Relabels the four-connected in-focus region (non-zero map values below
// `label`) around (col, row). Each window is visited at most once.
inline void ComFindFocusedRoi(uint8_t* map, int cols, int rows, int col, int row, uint8_t label) {
  while (col >= 0 && row >= 0 && col < cols && row < rows) {
    uint8_t& v = map[row * cols + col];
    if (v == 0 || v >= label) return;
    v = label;
    ComFindFocusedRoi(map, cols, rows, col + 1, row, label);
    ComFindFocusedRoi(map, cols, rows, col - 1, row, label);
    ComFindFocusedRoi(map, cols, rows, col, row + 1, label);
    --row;
  }
}

struct FocusArea {
  int col0, row0, col1, row1;
};

struct FocusRule {
  int32_t reliability;  // a window must be strictly above it
  int near_steps, far_steps;
  bool clear_edge_rows;  // the first and last grid rows lie outside the crop
};

// Focus map of the windows that share the focus of window `focused`: the
// in-focus windows of the area connected to it, or it and the neighbour of
// nearest goal. `reli(i)`, `goal(i)` read window i of the grid (row-major,
// `cols` wide); `close(goal)` says whether a goal lies near the lens.
// Answers 1 when the map was built.
template <class Reli, class Goal, class Close>
int BuildFocusMap(uint8_t* map, int cols, int rows, int focused, FocusArea a, const FocusRule& rule, Reli reli,
                  Goal goal, Close close) {
  if (focused < 0 || focused >= cols * rows) return 0;
  a.col0 = std::clamp(a.col0, 0, cols - 1), a.col1 = std::clamp(a.col1, 0, cols - 1);
  a.row0 = std::clamp(a.row0, 0, rows - 1), a.row1 = std::clamp(a.row1, 0, rows - 1);
  if (a.col0 >= a.col1 || a.row0 >= a.row1) return 0;
  const int fc = focused % cols, fr = focused / cols;
  std::fill(map, map + cols * rows, uint8_t{0});
  for (int r = a.row0; r <= a.row1; ++r)
    for (int c = a.col0; c <= a.col1; ++c) {
      const int i = r * cols + c;
      map[i] = reli(i) > rule.reliability && close(goal(i)) ? 1 : 0;
    }
  if (rule.clear_edge_rows)
    for (int c = 0; c < cols; ++c) map[c] = map[(rows - 1) * cols + c] = 0;
  ComFindFocusedRoi(map, cols, rows, fc, fr, 2);
  int count = 0;
  for (int r = a.row0; r <= a.row1; ++r)
    for (int c = a.col0; c <= a.col1; ++c) {
      uint8_t& v = map[r * cols + c];
      v = static_cast<uint8_t>(v / 2);
      count += v != 0;
    }
  map[focused] = 1;
  if (count > 1) return 1;
  const int dc[4] = {0, -1, 0, 1}, dr[4] = {-1, 0, 1, 0};
  int64_t best = 10000000;
  int pick = -1;
  for (int k = 0; k < 4; ++k) {
    const int c = fc + dc[k], r = fr + dr[k];
    if (c < a.col0 || c > a.col1 || r < a.row0 || r > a.row1) continue;
    const int64_t d = std::llabs(static_cast<int64_t>(goal(r * cols + c)) - goal(focused));
    if (d < best) best = d, pick = r * cols + c;
  }
  if (pick >= 0) map[pick] = 1;
  return 1;
}

}  // namespace pdafcore
