// The rear AE library as a host loads it: dlopen from $QV_LIB_DIR, a guarded
// work buffer, and a host tuning image with one scene.
#pragma once

#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host/dl_library.h"
#include "qvae_api.h"

namespace aehost {

inline constexpr uint64_t kWorkSize = 3 * 23208;

class Library : public hostdl::DlLibrary {
 public:
  Library() : DlLibrary("N47WU_libQvAe.so") {}
};

using hostdl::GuardedBuffer;

struct Point {
  int16_t av, tv, sv;
};

// A host tuning image: property image, embedded tables and a flat
// configuration image whose EV-program data holds one scene.
class HostImage {
 public:
  explicit HostImage(const std::vector<Point>& points, uint16_t hysteresis = 204) {
    std::vector<uint16_t> evp = {10, 1, 0, 0};
    const size_t record = evp.size();
    evp.insert(evp.end(), {0, hysteresis, 0, 0, static_cast<uint16_t>(points.size())});
    evp.insert(evp.end(), {0, 0, 0, 0, 0, 1024, 2657});
    for (const Point& p : points)
      evp.insert(evp.end(), {static_cast<uint16_t>(p.av), static_cast<uint16_t>(p.tv),
                             static_cast<uint16_t>(p.sv), 0});
    for (int k = 1; k < 7; ++k) evp.push_back(0);
    evp[record] = static_cast<uint16_t>(evp.size() - record);
    evpWords = evp.size();
    const size_t evpAt = QvAe::kWrapperSlots[std::size(QvAe::kWrapperSlots) - 1].at;
    size = offsetof(SAeTuningData, wrapper) + evpAt + 2 + 2 * evp.size();
    buffer = std::make_unique<GuardedBuffer>(size);
    bytes = buffer->Bytes();
    std::memset(bytes, 0, size);
    data = reinterpret_cast<SAeTuningData*>(bytes);
    SAeProperty& p = data->property;
    p.exposure.manualAv = 500;
    p.exposure.zoom = 100;
    p.exposure.frameRateMinTvLimit = -32767;
    p.control.initialProperEv = 2000;
    p.metering.targetLevel = 2200;
    data->tables[0].count = 2;
    data->tables[0].values[0] = 77;
    SAeConfigData& c = data->wrapper.config;
    c.version = 0x12345678;
    c.rgbCoeff[0] = 512;
    c.rgbCoeff[1] = 1024;
    c.rgbCoeff[2] = 512;
    c.calcExpTimeFunc = 0xDEADBEEF;  // never taken as code
    uint8_t* image = reinterpret_cast<uint8_t*>(&data->wrapper);
    const uint16_t count = static_cast<uint16_t>(evp.size());
    std::memcpy(image + evpAt, &count, 2);
    std::memcpy(image + evpAt + 2, evp.data(), 2 * evp.size());
    evpData = reinterpret_cast<uint16_t*>(image + evpAt + 2);
  }

  // Writes the table of the record slot at offset slot into the image.
  void SetTable(uint16_t slot, const std::vector<int16_t>& values) {
    for (const QvAe::SWrapperSlot& w : QvAe::kWrapperSlots) {
      if (w.slot != slot) continue;
      uint8_t* image = reinterpret_cast<uint8_t*>(&data->wrapper);
      const uint16_t count = static_cast<uint16_t>(values.size());
      std::memcpy(image + w.at, &count, 2);
      std::memcpy(image + w.at + 2, values.data(), 2 * values.size());
    }
  }

  SAeTuningData* data;
  uint16_t* evpData;
  size_t evpWords;

 private:
  size_t size;
  std::unique_ptr<GuardedBuffer> buffer;
  uint8_t* bytes;
};

}  // namespace aehost
