// Soak run (not part of CI): each library driven for many frames in one
// process on the fake host's changing scenes, in turn; after every frame the
// values written to the host are checked against their ranges, and at the
// end the process must hold no more heap or file descriptors than after the
// first frames. Prints frames per second per library and the peak memory.
//   soak [frames per library, default 1000000] [GPU frames, default the same]
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "../gpu/cl_counter.h"
#include "host/module_heap.h"
#include "host/process_counts.h"
#include "library_drivers.h"

namespace {

template <typename D>
bool Soak(const char* name, long frames) {
  D driver;
  driver.Start();
  for (int f = 0; f < 100; ++f) driver.Frame(f);  // what a running camera keeps
  const long heap = static_cast<long>(proccount::LiveHeapBytes());
  const int fds = proccount::OpenFds();
  const auto start = std::chrono::steady_clock::now();
  long bad = -1;
  for (long f = 100; f < frames; ++f) {
    driver.Frame(f);
    if (!driver.Check()) {
      bad = f;
      break;
    }
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  driver.Stop();
  const long grown = static_cast<long>(proccount::LiveHeapBytes()) - heap;
  const bool ok = bad < 0 && grown <= 2048 && proccount::OpenFds() == fds;
  std::printf("%-9s %9ld frames  %10.0f frames/s  heap %+ld bytes  fds %+d  %s", name, frames,
              (frames - 100) / seconds, grown, proccount::OpenFds() - fds, ok ? "ok" : "FAILED");
  if (bad >= 0) std::printf(" (value out of range at frame %ld, check at line %d)", bad, driver.FailedLine());
  std::printf("\n");
  return ok;
}

// The GPU library: its OpenCL objects and ion buffers stay as init made them
// through the frames, the heap it allocated itself does not change from frame
// to frame, and deinit releases all of it. The process heap as a whole is
// reported, not checked: the OpenCL runtime's own memory grows with the
// enqueued commands and what its allocator keeps after the context goes
// varies from run to run.
bool SoakGpu(long frames) {
  clcount::SetRecording(false);
  const int fds = proccount::OpenFds(), ion = qvion::LiveBuffers();
  auto gpu = std::make_unique<drivers::Gpu>();
  drivers::Gpu& driver = *gpu;
  const bool watched = moduleheap::Watch("libQvPdafm") || !moduleheap::Available();
  const long own_before = moduleheap::LiveBytes();
  driver.Start();
  for (int f = 0; f < 100; ++f) driver.Frame(f);
  const int objects = clcount::LiveTotal();
  const long own = moduleheap::LiveBytes();
  const long heap = static_cast<long>(proccount::LiveHeapBytes());
  const auto start = std::chrono::steady_clock::now();
  long bad = -1;
  for (long f = 100; f < frames; ++f) {
    driver.Frame(f);
    if (!driver.Check() || (f % 1000 == 0 && (clcount::LiveTotal() != objects || moduleheap::LiveBytes() != own))) {
      bad = f;
      break;
    }
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const long running = static_cast<long>(proccount::LiveHeapBytes()) - heap;
  const long own_running = moduleheap::LiveBytes() - own;
  driver.Stop();
  const long own_after = moduleheap::LiveBytes() - own_before;
  const bool held_ok = bad < 0 && driver.Check();
  const int failed_line = driver.FailedLine();
  gpu.reset();  // the host's own buffers go too
  const long after = static_cast<long>(proccount::LiveHeapBytes()) - heap;
  const bool ok = held_ok && watched && own_running == 0 && own_after == 0 && clcount::LiveTotal() == 0 && qvion::LiveBuffers() == ion && qvion::OpenDevices() == 0 &&
                  proccount::OpenFds() == fds;
  std::printf("%-9s %9ld frames  %10.0f frames/s  library heap %+ld bytes, %+ld after deinit; process heap %+ld bytes "
              "(%.0f a frame), %+ld after deinit  fds %+d  %s",
              "GPU", frames, (frames - 100) / seconds, own_running, own_after, running,
              double(running) / double(frames - 100), after, proccount::OpenFds() - fds, ok ? "ok" : "FAILED");
  if (bad >= 0)
    std::printf(" (value out of range, OpenCL objects or library heap changed at frame %ld, check at line %d)", bad,
                failed_line);
  std::printf("\n");
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  const long frames = argc > 1 ? std::atol(argv[1]) : 1000000;
  bool ok = Soak<drivers::RearAf>("rear AF", frames);
  ok = Soak<drivers::FrontAf>("front AF", frames) && ok;
  ok = Soak<drivers::RearAe>("rear AE", frames) && ok;
  ok = Soak<drivers::FrontAe>("front AE", frames) && ok;
  ok = SoakGpu(argc > 2 ? std::atol(argv[2]) : frames) && ok;
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("peak memory %ld KiB\n", usage.ru_maxrss);
  return ok ? 0 : 1;
}
