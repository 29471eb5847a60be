// Fake host's AE scene: renders the statistics the rear AE library reads from
// SAeEntry (luminance grid, RGB planes, pixel histograms) for a scene
// brightness and the exposure EV, applied with the sensor's frame delay.
#pragma once

#include <cstdint>
#include <vector>

#include "ae_records.h"

// The renderer is compiled once per AE layout (SAeEntry differs); each
// build's symbols sit in their own inline namespace, so one process may hold
// the rear and the front scene.
#ifndef QV_AE_SCENE_LAYOUT
#define QV_AE_SCENE_LAYOUT rear
#endif

namespace fakehost {
inline namespace QV_AE_SCENE_LAYOUT {

class AeScene {
 public:
  static constexpr int kW = 64;
  static constexpr int kH = 48;
  // kUniform is also the bright white scene when placed above Bv 3149.
  // kBacklitSubject: a dark subject over the middle of the frame against a
  // bright border. kDarkMacro: a dark frame with a bright object in its
  // upper left. kCloudy: a bright neutral sky over the upper half, dark
  // ground below. kSpotlit: a small bright subject at the centre of a dark
  // stage. kWindowLit: an interior lit by a window in its upper left, the
  // window clipped, the room 3 EV under. Flash scenes are uniform in
  // ambient light and differ in distance: kFlashPortrait, a near subject
  // filling the frame below a far background band (rows 0..7);
  // kFlashOffCentre, a near object in the upper left in front of a
  // mid-distance room.
  // kColourChart: a uniform grey frame whose 2 x 2 centre metering patches
  // render red (red half an EV above green and blue).
  enum Kind { kUniform, kCentreBright, kBacklit, kDark, kBacklitSubject, kDarkMacro, kCloudy, kSpotlit,
              kWindowLit, kFlashPortrait, kFlashOffCentre, kColourChart };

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
  // The first n metering patches (16 x 16, 4 x 3 cells each, in raster
  // order) render black.
  void SetBlackPatches(int n) { m_blackPatches = n; }
  // Adds specular highlights to the pixel histograms: n per mille of the
  // pixels in the top bin (the grid is unchanged).
  void SetHighlights(uint32_t perMille) { m_highlights = perMille; }

  // Faces: up to two boxes of grid cells (rows r0..r1 - 1, columns
  // c0..c1 - 1) rendered `offset` (1/256 EV) from mid-grey over the scene.
  // Render reports each set box as the entry's face record in a frame of
  // frameW x frameH pixels; a cleared slot reports no face.
  void SetFace(int slot, int r0, int c0, int r1, int c1, int32_t offset);
  void ClearFace(int slot) { m_faces[slot].on = false; }
  void SetFrameSize(uint16_t w, uint16_t h) {
    m_frameW = w;
    m_frameH = h;
  }
  // The face record of slot as Render reports it.
  SSubjectInfo FaceRecord(int slot) const;

  // The flash: intensity in the library's flash units (the pre-flash and
  // main-flash intensities of its condition; 0 = off). At intensity 256 a
  // mid-grey subject at distance 1 receives the light of an ambient scene
  // at reachEv; the light falls with the square of the distance.
  void SetFlash(int32_t intensity) { m_flashIntensity = intensity; }
  void SetFlashReach(int32_t reachEv) { m_flashReachEv = reachEv; }
  // Distance of a grid cell from the flash (flash scenes; 0 = out of reach).
  int32_t CellDistance(int row, int col) const;

  // Scene log2 level of a grid cell relative to mid-grey (1/256 EV).
  int32_t CellOffset(int row, int col) const;
  // The linear value a cell renders at the given exposure EV.
  uint16_t CellValue(int row, int col, int32_t ev) const;
  // The red value of a cell that renders v.
  uint16_t CellRed(int row, int col, uint16_t v) const;

  std::vector<uint16_t> grid, red, green, blue;
  std::vector<uint32_t> redHist, greenHist, blueHist;

 private:
  Kind m_kind;
  int32_t m_sceneEv;
  int32_t m_grey;
  int m_delay;
  uint32_t m_pixelsPerCell = 1000;
  int m_blackPatches = 0;
  uint32_t m_highlights = 0;
  int32_t m_flashIntensity = 0;
  int32_t m_flashReachEv = 0;
  struct Face {
    bool on = false;
    int r0 = 0, c0 = 0, r1 = 0, c1 = 0;
    int32_t offset = 0;
  } m_faces[2];
  bool m_reportFaces = false;  // set once a face was placed
  uint16_t m_frameW = 1920, m_frameH = 1440;
  std::vector<int32_t> m_pending;  // applied EVs not yet on the sensor output
  int32_t m_frameEv;
};

}  // namespace QV_AE_SCENE_LAYOUT
}  // namespace fakehost
