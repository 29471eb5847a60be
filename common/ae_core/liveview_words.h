// The decision words a still or real-time-HDR still exposure takes over from
// the live view's factors; the same fields on the rear and front layouts.
#pragma once

namespace QvAe {

template <typename Factors>
void TakeLiveviewDecisions(Factors& still, const Factors& live) {
  still.needFlash = live.needFlash;
  still.converged = live.converged;
  still.lowLightMode = live.lowLightMode;
  still.needHdr = live.needHdr;
  still.afdConverged = live.afdConverged;
  still.sceneDetection = live.sceneDetection;
  still.multiFrameNightCount = live.multiFrameNightCount;
}

}  // namespace QvAe
