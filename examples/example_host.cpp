// Example camera host: loads the rear AF library, registers the tables of
// both cameras, boots them and runs frames, printing what the library reports.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/af_host.h"

int main(int argc, char** argv) {
  if (argc > 1) setenv("QV_LIB_DIR", argv[1], 1);
  const uint32_t chip = argc > 2 ? static_cast<uint32_t>(std::atoi(argv[2])) : 1;
  const int frames = argc > 3 ? std::atoi(argv[3]) : 10;
  fakehost::AfLibrary af;
  std::printf("rear AF library version 0x%04x, chip type %u\n", af.GetAfVersion(), chip);
  fakehost::AfHost wide(0, chip), tele(1, chip);
  fakehost::AfHost* hosts[2] = {&wide, &tele};
  for (int cam = 0; cam < 2; ++cam) {
    int linked = af.AfTableLink(hosts[cam]->func(), hosts[cam]->ref(), cam);
    int booted = af.BootingInit(cam);
    af.AlgorithmInit(cam);
    std::printf("camera %d: linked %d booted %d\n", cam, linked, booted);
  }
  for (int frame = 0; frame < frames; ++frame) {
    for (int cam = 0; cam < 2; ++cam) {
      af.ExecuteMain(cam);
      af.ExecuteMainMipi(cam);
      std::printf("frame %3d camera %d: lens %4u status %3u callbacks %zu\n", frame, cam,
                  hosts[cam]->v.lens_position, hosts[cam]->v.af_status, hosts[cam]->calls.size());
      hosts[cam]->ClearCalls();
    }
  }
  af.MoveDefaultPosition(0);
  std::printf("default position: wide lens %u\n", wide.v.lens_position);
  for (int cam = 0; cam < 2; ++cam) af.AlgorithmDeinit(cam);
  return 0;
}
