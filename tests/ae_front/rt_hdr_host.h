// The fake host's real-time-HDR frames for the front AE: the short
// exposure's R, G, B and Y histograms and the long exposure's histogram,
// rendered from the scene at the short and long EVs the library returned
// (shown the sensor's frame delay later), over 128 bins of the 12-bit scale.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "ae_records.h"
#include "host/ae_scene.h"

namespace frontae {

class RtHdrFrames {
 public:
  explicit RtHdrFrames(int frameDelay) : shortEv_(frameDelay, 0), longEv_(frameDelay, 0) {}

  // The sensor runs both exposures at ev already.
  void Hold(int32_t ev) {
    std::fill(shortEv_.begin(), shortEv_.end(), ev);
    std::fill(longEv_.begin(), longEv_.end(), ev);
  }
  // EVs the library returned this frame.
  void Apply(int32_t shortEv, int32_t longEv) {
    shortEv_.erase(shortEv_.begin());
    shortEv_.push_back(shortEv);
    longEv_.erase(longEv_.begin());
    longEv_.push_back(longEv);
  }
  // Renders the histograms of the frame on the sensor and points the entry
  // at them (a neutral scene: R, G, B and Y alike).
  void Render(const fakehost::AeScene& scene, SAeEntry* e) {
    Fill(scene, shortEv_.front(), shortHist);
    Fill(scene, longEv_.front(), longHist);
    e->rtHdrShortLumaHist = shortHist.data();
    e->rtHdrShortRedHist = shortHist.data();
    e->rtHdrShortGreenHist = shortHist.data();
    e->rtHdrShortBlueHist = shortHist.data();
    e->rtHdrLongLumaHist = longHist.data();
  }

  std::vector<uint32_t> shortHist = std::vector<uint32_t>(128), longHist = std::vector<uint32_t>(128);

 private:
  static void Fill(const fakehost::AeScene& scene, int32_t ev, std::vector<uint32_t>& h) {
    std::fill(h.begin(), h.end(), 0u);
    for (int r = 0; r < fakehost::AeScene::kH; ++r) {
      for (int c = 0; c < fakehost::AeScene::kW; ++c) h[std::min(scene.CellValue(r, c, ev) >> 5, 127)] += 1000;
    }
  }
  std::vector<int32_t> shortEv_, longEv_;
};

}  // namespace frontae
