#include "host/pd_stats.h"

#include <cmath>
#include <cstring>

#include "host/af_host.h"

namespace fakehost {

void WritePdConversionTables(int32_t* blob) {
  uint8_t* bytes = reinterpret_cast<uint8_t*>(blob);
  auto put = [bytes](uint32_t offset, int16_t v) { std::memcpy(bytes + offset, &v, 2); };
  for (uint32_t cell = 0; cell < 117; ++cell) {
    put(AfHost::kPafLowFreqOffset + 4 * cell + 2, 4096);
    put(AfHost::kPafHighFreqOffset + 8 * cell + 2, 4096);
    put(AfHost::kPafHighFreqOffset + 8 * cell + 6, 41);
    bytes[AfHost::kPafHighBlendOffset + cell] = 100;
  }
}

std::vector<uint8_t> MainPdStats(double d, uint8_t scale_code) {
  std::vector<uint8_t> s(9 * 132);
  const int k = static_cast<int>(std::lround(4 + d));
  for (int r = 0; r < 9; ++r) {
    uint8_t* rec = &s[132 * r];
    for (int j = 0; j < 9; ++j) {
      const long v = std::lround(400 * (j - 4 - d) * (j - 4 - d));
      rec[2 * j] = static_cast<uint8_t>(v & 0xff);
      rec[2 * j + 1] = static_cast<uint8_t>(v >> 8);
    }
    rec[18] = scale_code;
    rec[19] = static_cast<uint8_t>(k);
    rec[40 + 19] = 4;
  }
  return s;
}

}  // namespace fakehost
