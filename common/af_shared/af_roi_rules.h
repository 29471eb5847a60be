// Window rules the rear and front ROI calculations share: the face box steps
// (orientation widening, maximum size, staying on the image, the bottom
// limit), the touch centring and the tracking-box centre. Each takes the
// sizes and ratios its library chooses; edges are signed so a box near an
// image edge never wraps.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace af_roi_rules {

struct Box {
  int32_t l, t, r, b;
};

inline int32_t Trunc(float v) { return static_cast<int32_t>(v); }

// Moves a box that sticks out of the image back onto it along one axis,
// keeping its size where it fits.
inline void KeepOnImage(int32_t& s, int32_t& e, int32_t size) {
  if (s < 0) {
    e -= s;
    s = 0;
  }
  if (size > 0 && e > size) {
    s = std::max(s - (e - size), 0);
    e = size;
  }
}

// Orientation codes: Wrn degrees, QC codes 0..3 (0 and 2 sideways).
enum class Orient { kNone, kSideways90, kSideways270, kUpright0, kUpright180 };
inline Orient FaceOrientFor(uint32_t chip, uint32_t o) {
  switch (chip) {
    case 0:
      return o == 90 ? Orient::kSideways90 : o == 270 ? Orient::kSideways270 : o == 0 ? Orient::kUpright0
             : o == 180                                                           ? Orient::kUpright180
                                                                                  : Orient::kNone;
    case 1:
      return o == 0 ? Orient::kSideways90 : o == 2 ? Orient::kSideways270 : o == 1 ? Orient::kUpright0
             : o == 3                                                         ? Orient::kUpright180
                                                                              : Orient::kNone;
    default: return Orient::kNone;
  }
}

// Widens the face box along the body axis by `stretch` and narrows it across
// by `shrink` (fractions of the face size).
inline void ExpandFaceBox(Orient o, Box& b, int32_t W, int32_t H, float stretch, float shrink) {
  if (o == Orient::kNone) return;
  const int32_t fw = b.r - b.l, fh = b.b - b.t;
  if (o == Orient::kSideways90 || o == Orient::kSideways270) {
    const int32_t d = Trunc(stretch * static_cast<float>(fw));
    b.l -= d;
    if (b.l <= 0) b.l = 1;
    b.r = std::min(b.r + d, W);
    const int32_t c = Trunc(shrink * static_cast<float>(fh));
    b.t += c;
    b.b -= c;
  } else {
    const int32_t c = Trunc(shrink * static_cast<float>(fw));
    b.l += c;
    b.r -= c;
    const int32_t d = Trunc(stretch * static_cast<float>(fh));
    b.t -= d;
    if (b.t <= 0) b.t = 1;
    b.b = std::min(b.b + d, H - H / 8);
  }
}

// A box of `mw` x `mh` or more shrinks to that size about its centre.
inline void LimitFaceMax(Box& b, int32_t mw, int32_t mh) {
  if (b.r - b.l >= mw) {
    const int32_t c = (b.l + b.r) / 2;
    b.l = c - mw / 2;
    b.r = c + mw / 2;
  }
  if (b.b - b.t >= mh) {
    const int32_t c = (b.t + b.b) / 2;
    b.t = c - mh / 2;
    b.b = c + mh / 2;
  }
}

// A box of `limit` or less grows to centre - `below` .. centre + `above`.
inline void LimitFaceMin(Box& b, int32_t limit, int32_t below, int32_t above, int32_t W, int32_t H) {
  if (b.r - b.l <= limit) {
    const int32_t c = (b.l + b.r) / 2;
    b.l = c - below;
    b.r = c + above;
  }
  if (b.b - b.t <= limit) {
    const int32_t c = (b.t + b.b) / 2;
    b.t = c - below;
    b.b = c + above;
  }
  KeepOnImage(b.l, b.r, W);
  KeepOnImage(b.t, b.b, H);
}

inline void LimitBottomAndCorner(Box& b, int32_t H, float rB) {
  const int32_t lim = Trunc(rB * static_cast<float>(H));
  if (b.b > lim) {
    b.t = std::max(Trunc(rB * static_cast<float>(H) - static_cast<float>(b.b - b.t)), 0);
    b.b = lim;
  }
  b.l = std::max(b.l, 50);
  b.t = std::max(b.t, 50);
}

// Touch window: centre and half sizes in, corners out.
struct TouchWindow {
  int32_t cx, cy;
  int32_t half_width, half_height;
  int32_t start_x, start_y, end_x, end_y;
};

// Keeps the touch window inside the image and above `bottom` (the full
// sensor height times the second ratio); half sizes at least 150.
inline void ShiftTouch(TouchWindow& t, int32_t W, int32_t H, float rA, float bottom) {
  int32_t& x = t.cx;
  int32_t& y = t.cy;
  const int32_t hw = t.half_width, hh = t.half_height;
  if (x + hw >= W - 4) x = W - hw - 10;
  if (rA * static_cast<float>(H) - 4.0f <= static_cast<float>(y + hh))
    y = Trunc(rA * static_cast<float>(H) - static_cast<float>(hh) - 10.0f);
  if (x <= hw + 10) x = hw + 10;
  if (y <= hh + 10) y = hh + 10;
  if (bottom < static_cast<float>(y + hh)) y = Trunc(bottom - static_cast<float>(hh));
  t.half_width = std::max(t.half_width, 150);
  t.half_height = std::max(t.half_height, 150);
  t.start_x = std::max(x - t.half_width, 10);
  t.start_y = std::max(y - t.half_height, 10);
  t.end_x = x + t.half_width;
  t.end_y = y + t.half_height;
}

// Centre of the host's tracking box (words 1-4: left, right, top, bottom):
// the edge sums as the host's u32 words, halved; the image centre when both
// sums are below 2. Window edges are u16: a centre beyond that range is held
// at its top, where the image limits place the window as they would for the
// larger value.
inline void TrackingCentre(const int32_t* box, int32_t W, int32_t H, int32_t* cx, int32_t* cy) {
  *cx = W / 2;
  *cy = H / 2;
  if (!box) return;
  // The host's record need not be 4-byte aligned: its words are read bytewise.
  const auto word = [box](int i) {
    uint32_t w;
    std::memcpy(&w, box + i, sizeof w);
    return w;
  };
  const uint32_t xs = word(1) + word(2), ys = word(3) + word(4);
  if (xs < 2 && ys < 2) return;
  *cx = static_cast<int32_t>(std::min<uint32_t>(xs / 2, 0xffff));
  *cy = static_cast<int32_t>(std::min<uint32_t>(ys / 2, 0xffff));
}

// The tracking AP window about a centre: pulled inside the image and above
// `bottom`, half sizes at least 150.
inline Box TrackingWindow(int32_t cx, int32_t cy, int32_t hw, int32_t hh, int32_t W, int32_t H, float rA,
                          int32_t bottom) {
  if (cx + hw >= W - 4) cx = W - hw - 10;
  if (cy + hh >= Trunc(rA * static_cast<float>(H) - 4.0f))
    cy = Trunc(rA * static_cast<float>(H) - static_cast<float>(hh) - 10.0f);
  if (cx <= hw + 10) cx = hw + 10;
  if (cy <= hh + 10) cy = hh + 10;
  if (hh + cy > bottom) cy = bottom - hh;
  hw = std::max(hw, 150);
  hh = std::max(hh, 150);
  return {cx - hw, cy - hh, cx + hw, cy + hh};
}

}  // namespace af_roi_rules
