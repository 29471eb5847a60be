// Histogram scene analysis over the host's histogram block (entry 85): tuning
// dumps of its two arrays and of the Wrn statistics words, and a classifier
// of array B (spot light, dark face, stable histogram). The host calls these;
// they change no AF state. The classifier keeps the percentile levels of its
// previous call, one set for both cameras.
#include <cstdint>
#include <cstring>

#include "af_factory.h"
#include "af_internal.h"
#include "af_log.h"
#include "af_shared_logic.h"

using namespace rear_host;

namespace {

constexpr int kLevels = 256;
constexpr int kArrayBOffset = kLevels;  // words: array A, then array B
constexpr int kBins32 = 32;
constexpr int kWrnHistFirstWord = 21;   // Wrn statistics block words 21..36
constexpr int kWrnHistWords = 16;
constexpr int kSpotLightLevel = 243;
constexpr int kDarkLevel = 25;
constexpr int32_t kDarkFaceShare = 59;  // whole percent the dark share must exceed
constexpr int32_t kStableLevelDelta = 4;

// Levels at which the previous call's cumulative share first reached 10, 20,
// 50, 80 and 90 %.
constexpr int kKeptShares = 5;
int32_t g_hist_kept_levels[kKeptShares];

struct Histogram {
  int32_t a[kLevels];
  int32_t b[kLevels];
};

bool ReadHistogram(int cam, const char* fn, Histogram* h) {
  const void* block = HistogramData(cam);
  if (!block) {
    AF_LOG("[cam_id_%d][VRL_META] %s (line %d) Histogram Pointer is NULL!\n", cam, fn, __LINE__);
    return false;
  }
  const int32_t* words = static_cast<const int32_t*>(block);
  std::memcpy(h->a, words, sizeof h->a);
  std::memcpy(h->b, words + kArrayBOffset, sizeof h->b);
  return true;
}

void Fold32(const int32_t* v, int32_t* bins) {
  for (int k = 0; k < kBins32; ++k) {
    int64_t sum = 0;
    for (int j = 0; j < 8; ++j) sum += v[8 * k + j];
    bins[k] = static_cast<int32_t>(sum);
  }
}

// The eight levels of a cumulative histogram: first non-zero share, the
// first level at or above 10, 20, 50, 80, 90 and 99 %, and the first at 100 %.
struct Levels {
  int32_t first, s10, s20, s50, s80, s90, s99, last;
};

int32_t LevelReaching(const float* p, float share) {
  if (p[0] >= share) return 0;
  for (int i = 1; i < kLevels; ++i)
    if (p[i - 1] < share && p[i] >= share) return i;
  return 0;
}

Levels FindLevels(const float* p) {
  Levels l{};
  if (p[0] == 0.0f) {
    for (int i = 1; i < kLevels; ++i) {
      if (p[i - 1] == 0.0f && p[i] != 0.0f) {
        l.first = i;
        break;
      }
    }
  }
  l.s10 = LevelReaching(p, 10.0f);
  l.s20 = LevelReaching(p, 20.0f);
  l.s50 = LevelReaching(p, 50.0f);
  l.s80 = LevelReaching(p, 80.0f);
  l.s90 = LevelReaching(p, 90.0f);
  l.s99 = LevelReaching(p, 99.0f);
  if (p[0] != 100.0f) {
    for (int i = 1; i < kLevels; ++i) {
      if (p[i - 1] < 100.0f && p[i] == 100.0f) {
        l.last = i;
        break;
      }
    }
  }
  return l;
}

int32_t TruncShare(float v) { return afshared::SaturateToInt<int32_t>(static_cast<double>(v)); }

}  // namespace

void PrintHistogram(int cam) {
  Histogram h;
  if (!ReadHistogram(cam, "PrintHistogram", &h)) return;
  for (int r = 0; r < 16; ++r) {
    const int32_t* a = h.a + 16 * r;
    const int32_t* b = h.b + 16 * r;
    EmptyPrintf("[cam_id_%d][VRL_HISTO_04] %s (line %d) [ %2d ][ %6d %6d %6d %6d %6d %6d %6d %6d    %6d %6d %6d %6d "
                "%6d %6d %6d %6d ] \n",
                cam, "PrintHistogram", __LINE__, r, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10],
                a[11], a[12], a[13], a[14], a[15]);
    EmptyPrintf("[cam_id_%d][VRL_HISTO_16] %s (line %d) [ %2d ][ %6d %6d %6d %6d %6d %6d %6d %6d    %6d %6d %6d %6d "
                "%6d %6d %6d %6d ] \n",
                cam, "PrintHistogram", __LINE__, r, b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10],
                b[11], b[12], b[13], b[14], b[15]);
  }
}

void PrintHistogram32(int cam) {
  Histogram h;
  if (!ReadHistogram(cam, "PrintHistogram32", &h)) return;
  const char* tags[2] = {"hist_04", "hist_16"};
  const int32_t* arrays[2] = {h.a, h.b};
  for (int n = 0; n < 2; ++n) {
    int32_t k[kBins32];
    Fold32(arrays[n], k);
    EmptyPrintf("[cam_id_%d][VRL_META] %s (line %d) [%s] [ %4d %4d %4d %4d %4d %4d %4d %4d  %4d %4d %4d %4d %4d %4d %4d "
                "%4d  %4d %4d %4d %4d %4d %4d %4d %4d  %4d %4d %4d %4d %4d %4d %4d %4d ]\n",
                cam, "PrintHistogram32", __LINE__, tags[n], k[0], k[1], k[2], k[3], k[4], k[5], k[6], k[7], k[8], k[9],
                k[10], k[11], k[12], k[13], k[14], k[15], k[16], k[17], k[18], k[19], k[20], k[21], k[22], k[23], k[24],
                k[25], k[26], k[27], k[28], k[29], k[30], k[31]);
  }
}

void PrintHistogramWrn(int cam) {
  const void* block = WrnStatsBlock(cam);
  if (!block) {
    AF_LOG("[cam_id_%d][VRL_META] %s (line %d) Histogram Pointer is NULL!\n", cam, "PrintHistogramWrn", __LINE__);
    return;
  }
  int32_t w[kWrnHistWords];
  std::memcpy(w, static_cast<const int32_t*>(block) + kWrnHistFirstWord, sizeof w);
  AF_LOG("[cam_id_%d][VRL_HISTO_WRN] %s (line %d) [ %6d %6d %6d %6d %6d %6d %6d %6d    %6d %6d %6d %6d %6d %6d %6d %6d "
         "] \n",
         cam, "PrintHistogramWrn", __LINE__, w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7], w[8], w[9], w[10], w[11],
         w[12], w[13], w[14], w[15]);
}

int detectSceneByHistogram(int cam) {
  Histogram h;
  if (!ReadHistogram(cam, "detectSceneByHistogram", &h)) return 0;
  // Cumulative counts are summed exactly and then taken as floats.
  float p[kLevels];
  int64_t c = 0;
  for (int i = 0; i < kLevels; ++i) {
    c += h.b[i];
    p[i] = static_cast<float>(c);
  }
  const float total = p[kLevels - 1];
  // An empty histogram has no shares: nothing to classify, the kept levels stay.
  if (total == 0.0f) return 0;
  for (float& v : p) v = v / total * 100.0f;

  const Levels l = FindLevels(p);
  const int32_t spread = static_cast<int32_t>((l.last - l.first) * (1.0 / 256.0) * 100.0);
  const int32_t cdf243 = TruncShare(p[kSpotLightLevel]);
  int result = cdf243 < 100 ? HIST_SPOT_LIGHT : 0;
  EmptyPrintf("[cam_id_%d][VRL_META] %s (line %d) [hist_SpotLight] res : %x , %3d [ %3d , %3d , %3d , %3d , %3d , %3d , "
              "%3d , %3d ] hist_lev : %d cdf : %d\n",
              cam, "detectSceneByHistogram", __LINE__, result, spread, l.first, l.s10, l.s20, l.s50, l.s80, l.s90,
              l.s99, l.last, kSpotLightLevel, cdf243);

  const _FaceData face = get_g_face_data(cam);
  const int32_t cdf25 = TruncShare(p[kDarkLevel]);
  if (face.flag == 1 && cdf25 > kDarkFaceShare) result |= HIST_DARK_FACE;
  EmptyPrintf("[cam_id_%d][VRL_META] %s (line %d) [hist_dark_FD] res : %x , %3d [ %3d , %3d , %3d , %3d , %3d , %3d , "
              "%3d , %3d ]  fd_onoff : %d hist_lev : %d cdf : %d sensor_gain : %d\n",
              cam, "detectSceneByHistogram", __LINE__, result, spread, l.first, l.s10, l.s20, l.s50, l.s80, l.s90,
              l.s99, l.last, face.flag, kDarkLevel, cdf25,
              afshared::SaturateToInt<int32_t>(get_g_apex_data(cam).gain) * 1000);

  const int32_t now[kKeptShares] = {l.s10, l.s20, l.s50, l.s80, l.s90};
  bool stable = true;
  for (int k = 0; k < kKeptShares; ++k) {
    const int32_t d = now[k] - g_hist_kept_levels[k];
    if (d > kStableLevelDelta || d < -kStableLevelDelta) stable = false;
    g_hist_kept_levels[k] = now[k];
  }
  if (stable) result |= HIST_STABLE;

  for (int r = 0; r < 16; ++r) {
    const float* q = p + 16 * r;
    EmptyPrintf("[cam_id_%d][VRL_META] %s (line %d) [hist_cdf_16] [ %2d ] [ %.2f %.2f %.2f %.2f %.2f %.2f %.2f %.2f    "
                "%.2f %.2f %.2f %.2f %.2f %.2f %.2f %.2f ]\n",
                cam, "detectSceneByHistogram", __LINE__, r, q[0], q[1], q[2], q[3], q[4], q[5], q[6], q[7], q[8], q[9],
                q[10], q[11], q[12], q[13], q[14], q[15]);
  }
  EmptyPrintf("[cam_id_%d][VRL_META] %s (line %d) [hist_scene_result] res : %x , %3d [ %3d , %3d , %3d , %3d , %3d , "
              "%3d , %3d , %3d ]\n",
              cam, "detectSceneByHistogram", __LINE__, result, spread, l.first, l.s10, l.s20, l.s50, l.s80, l.s90,
              l.s99, l.last);
  return result;
}
