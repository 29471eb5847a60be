// Multi-window grid of the PDAF module: window centres and the calibration
// of every grid window. Templates over the multi-window record (`Win`,
// `WinX`, `WinY`, the grid words by name).
#pragma once

#include "pdaf_core/pdaf_core.h"

namespace pdafcore {

// Window centres of the grid (row length `cols` in the record) and the
// calibration cell under each; `set_coef(window, x, y)` looks it up. The
// grid counts come from the companion-chip window set and are limited to
// the record's rows and columns.
template <class Multi, class SetCoef>
void UpdateCoordMulti(uint32_t offset_x, uint32_t offset_y, uint32_t rows, uint32_t cols, Multi& m,
                      SetCoef set_coef) {
  m.RoiArea = m.SizeX * m.SizeY;
  const uint32_t ny = std::min(m.OriROI_NoY, rows), nx = std::min(m.OriROI_NoX, cols);
  for (uint32_t r = 0; r < ny; ++r)
    for (uint32_t c = 0; c < nx; ++c) {
      const uint32_t i = r * cols + c;
      m.WinX[i] = m.StartX + m.SizeX / 2 + c * (m.SizeX + m.GapX);
      m.WinY[i] = m.StartY + m.SizeY / 2 + r * (m.SizeY + m.GapY);
      set_coef(m.Win[i], m.WinX[i] + offset_x, m.WinY[i] + offset_y);
      m.Win[i].Band[0].Blend = 1.0;
    }
}

}  // namespace pdafcore
