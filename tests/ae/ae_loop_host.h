// The fake host's closed AE loop through the loaded library: each frame the
// host renders its scene into the current sensor's entry, runs the state
// machine, takes the live-view factors and applies their EV, which the
// sensor shows kDelay frames later.
#pragma once

#include "ae/ae_dl_host.h"
#include "host/ae_scene.h"

namespace aehost {

// The statistics of a frame were exposed with the EV returned three frames
// before: the item in force of the library's EV ring.
inline constexpr int kDelay = 3;

class AeLoop {
 public:
  explicit AeLoop(const Library& lib)
      : main_(lib.Get<decltype(QvAeState_Main)>("QvAeState_Main")),
        value_(lib.Get<decltype(QvAeResource_GetValue)>("QvAeResource_GetValue")),
        entry_(lib.Get<decltype(QvAeResource_GetAeEntry)>("QvAeResource_GetAeEntry")) {}

  // One frame: render, meter, decide, apply. Returns the live-view factors.
  const SExposureFactors& Frame(fakehost::AeScene& scene) {
    scene.Render(entry_());
    main_();
    const SExposureFactors* f = value_(0, 0);
    scene.Apply(f->ev);
    return *f;
  }

 private:
  decltype(QvAeState_Main)* main_;
  decltype(QvAeResource_GetValue)* value_;
  decltype(QvAeResource_GetAeEntry)* entry_;
};

}  // namespace aehost
