// The fake host's closed front AE loop through the loaded library: each
// frame the host renders its scene into the entry, runs the state machine,
// takes the live-view factors and applies their EV, which the sensor shows
// the scene's frame delay later.
#pragma once

#include "front_dl_host.h"
#include "host/ae_scene.h"

namespace frontae {

class AeLoop {
 public:
  explicit AeLoop(const Library& lib)
      : main_(FRONT_FN(lib, QvAeState_Main)),
        value_(FRONT_FN(lib, QvAeResource_GetValue)),
        entry_(FRONT_FN(lib, QvAeResource_GetAeEntry)) {}

  // One frame: render, meter, decide, apply. Returns the live-view factors.
  const SExposureFactors& Frame(fakehost::AeScene& scene) {
    scene.Render(entry_());
    main_();
    const SExposureFactors* f = value_(kValueLiveview);
    scene.Apply(f->ev);
    return *f;
  }

 private:
  decltype(QvAeState_Main)* main_;
  decltype(QvAeResource_GetValue)* value_;
  decltype(QvAeResource_GetAeEntry)* entry_;
};

}  // namespace frontae
