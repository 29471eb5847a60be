// Fake host's AE scene: renders the statistics the rear AE library reads from
// SAeEntry (luminance grid, RGB planes, pixel histograms) for a scene
// brightness and the exposure EV, applied with the sensor's frame delay.
#pragma once

#include <cstdint>
#include <vector>

#include "ae_records.h"

namespace fakehost {

class AeScene {
 public:
  static constexpr int kW = 64;
  static constexpr int kH = 48;
  // kUniform is also the bright white scene when placed above Bv 3149.
  // kBacklitSubject: a dark subject over the middle of the frame against a
  // bright border. kDarkMacro: a dark frame with a bright object in its
  // upper left. kCloudy: a bright neutral sky over the upper half, dark
  // ground below. kSpotlit: a small bright subject at the centre of a dark
  // stage.
  enum Kind { kUniform, kCentreBright, kBacklit, kDark, kBacklitSubject, kDarkMacro, kCloudy, kSpotlit };

  // sceneEv is the exposure EV (1/256 EV) at which the scene's mid-grey
  // renders at 2^(grey / 256) on the 12-bit scale.
  AeScene(Kind kind, int32_t sceneEv, int32_t grey = 2271, int frameDelay = 2);

  // The sensor runs at ev already: no change in flight.
  void Hold(int32_t ev) {
    m_pending.assign(m_pending.size(), ev);
    m_frameEv = ev;
  }
  // Exposure the host applies from now on; frames show it frameDelay frames
  // later.
  void Apply(int32_t ev);
  // Renders the next frame into the buffers and points entry at them.
  void Render(SAeEntry* entry);
  // EV the last rendered frame was exposed with.
  int32_t FrameEv() const { return m_frameEv; }

  // Moves the whole scene by d (1/256 EV); positive is brighter.
  void Step(int32_t d) { m_sceneEv += d; }
  void SetPixelsPerCell(uint32_t n) { m_pixelsPerCell = n; }
  // Adds specular highlights to the pixel histograms: n per mille of the
  // pixels in the top bin (the grid is unchanged).
  void SetHighlights(uint32_t perMille) { m_highlights = perMille; }

  // Scene log2 level of a grid cell relative to mid-grey (1/256 EV).
  int32_t CellOffset(int row, int col) const;
  // The linear value a cell renders at the given exposure EV.
  uint16_t CellValue(int row, int col, int32_t ev) const;

  std::vector<uint16_t> grid, red, green, blue;
  std::vector<uint32_t> redHist, greenHist, blueHist;

 private:
  Kind m_kind;
  int32_t m_sceneEv;
  int32_t m_grey;
  int m_delay;
  uint32_t m_pixelsPerCell = 1000;
  uint32_t m_highlights = 0;
  std::vector<int32_t> m_pending;  // applied EVs not yet on the sensor output
  int32_t m_frameEv;
};

}  // namespace fakehost
