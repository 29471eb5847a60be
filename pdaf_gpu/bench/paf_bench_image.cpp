// Test bench: raw, RGB and YUV image files, colour conversions and the dump
// file names.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_file.h"
#include "paf_bench.h"

using paf_bench::File;
using paf_bench::ReadExact;
using paf_bench::WriteAll;

namespace {

// Moves bench images between planar row arrays and headerless files, and converts between RGB,
// 4:4:4 and subsampled YUV in memory. The file routines open the file, stream the samples row by
// row and return 1, or 0 when opening, reading or writing fails; sizes come from the caller
// because the files do not state them. An image load that fails partway has already overwritten
// the rows before the failure, whereas read_lut buffers first. The colour converters touch no file
// and check no pointer. mrgstr builds file names in one static buffer that all its calls share.
File OpenImage(const char* path, const char* mode) {
  File f(path ? std::fopen(path, mode) : nullptr);
  if (!f) std::printf("Cannot open image file %s.\n", path ? path : "");
  return f;
}

// A plane of `rows` rows of `cols` elements of T, read or written row by row.
template <typename T>
bool ReadPlane(FILE* f, T** img, int32_t cols, int32_t rows) {
  // A negative width is refused first, since sizeof(T) * cols would turn it into a huge unsigned
  // count. Zero rows read nothing and succeed.
  if (!img || cols < 0) return false;
  for (int32_t r = 0; r < rows; ++r)
    if (!img[r] || !ReadExact(f, img[r], sizeof(T) * cols)) return false;
  return true;
}

template <typename T>
bool WritePlane(FILE* f, T** img, int32_t cols, int32_t rows) {
  if (!img || cols < 0) return false;
  for (int32_t r = 0; r < rows; ++r)
    if (!img[r] || !WriteAll(f, img[r], sizeof(T) * cols)) return false;
  return true;
}

template <typename T>
int ReadImage(const char* path, T** img, int32_t cols, int32_t rows) {
  File f = OpenImage(path, "rb");
  if (!f) return 0;
  // ReadPlane also returns false for a null row or a negative width, so those cases end here too,
  // with the same message.
  if (!ReadPlane(f.get(), img, cols, rows)) {
    std::printf("Image file %s holds fewer than %d x %d samples.\n", path, cols, rows);
    return 0;
  }
  return 1;
}

// The clamp has to come before the cast, because converting a double outside the target's range is
// undefined. The fraction is dropped, not rounded: 254.9 becomes 254.
uint8_t Clamp255(double v) { return static_cast<uint8_t>(std::clamp(v, 0.0, 255.0)); }

// Chroma stored with an offset of 128: 0 below -128, 255 from 128 on.
uint8_t StoreChroma(int32_t v) { return v < -128 ? 0 : v < 128 ? static_cast<uint8_t>(v + 128) : 255; }

}  // namespace

int LoadImage(const char* path, int32_t** r, int32_t** g, int32_t** b, int32_t cols, int32_t rows) {
  File f = OpenImage(path, "rb");
  if (!f) return 0;
  // The max keeps a negative width from wrapping to a huge size_t; the buffer is then empty and
  // the pixel loop does not run.
  std::vector<uint8_t> line(static_cast<size_t>(std::max(cols, 0)) * 3);
  for (int32_t y = 0; y < rows; ++y) {
    if (!ReadExact(f.get(), line.data(), line.size())) return 0;
    for (int32_t x = 0; x < cols; ++x) {
      r[y][x] = line[3 * x];
      g[y][x] = line[3 * x + 1];
      b[y][x] = line[3 * x + 2];
    }
  }
  return 1;
}

int SaveImage(const char* path, int32_t** r, int32_t** g, int32_t** b, int32_t cols, int32_t rows) {
  File f = OpenImage(path, "wb");
  if (!f) return 0;
  std::vector<uint8_t> line(static_cast<size_t>(std::max(cols, 0)) * 3);
  for (int32_t y = 0; y < rows; ++y) {
    for (int32_t x = 0; x < cols; ++x) {
      // Values outside 0 to 255 saturate instead of wrapping: 300 is stored as 255 and -5 as 0.
      line[3 * x] = static_cast<uint8_t>(std::clamp(r[y][x], 0, 255));
      line[3 * x + 1] = static_cast<uint8_t>(std::clamp(g[y][x], 0, 255));
      line[3 * x + 2] = static_cast<uint8_t>(std::clamp(b[y][x], 0, 255));
    }
    if (!WriteAll(f.get(), line.data(), line.size())) return 0;
  }
  return 1;
}

int read_raw_short(const char* path, int16_t** img, int32_t cols, int32_t rows) {
  return ReadImage(path, img, cols, rows);
}

int read_raw_byte(const char* path, uint8_t** img, int32_t cols, int32_t rows) {
  return ReadImage(path, img, cols, rows);
}

int read_raw_unsigned_short(const char* dir, const char* name, uint16_t** img, int32_t cols, int32_t rows) {
  // The two parts are joined as they stand, with no separator added, so dir must end with its own.
  const std::string path = std::string(dir ? dir : "") + (name ? name : "");
  return ReadImage(path.c_str(), img, cols, rows);
}

int read_yuv_byte(const char* path, uint8_t** y, uint8_t** u, uint8_t** v, int32_t cols, int32_t rows,
                  eIMGFMT fmt) {
  File f = OpenImage(path, "rb");
  if (!f) return 0;
  if (!ReadPlane(f.get(), y, cols, rows)) return 0;
  if (fmt != IMGFMT_YUV420 && fmt != IMGFMT_YUV422) return 1;  // Y plane only
  // Only 4:2:0 halves the chroma height. For 640 x 480, each chroma plane is 320 x 240 in 4:2:0
  // and 320 x 480 in 4:2:2.
  const int32_t crows = fmt == IMGFMT_YUV420 ? rows / 2 : rows;
  return ReadPlane(f.get(), u, cols / 2, crows) && ReadPlane(f.get(), v, cols / 2, crows) ? 1 : 0;
}

int write_raw_u8(const char* path, uint8_t** img, int32_t cols, int32_t rows) {
  File f = OpenImage(path, "wb");
  return f && WritePlane(f.get(), img, cols, rows) ? 1 : 0;
}

int write_raw_short(const char* dir, const char* name, int16_t** img, int32_t cols, int32_t rows) {
  const std::string path = paf_bench::JoinPath(dir, name);
  File f = OpenImage(path.empty() ? nullptr : path.c_str(), "wb");
  return f && WritePlane(f.get(), img, cols, rows) ? 1 : 0;
}

int write_raw_unsigned_short(const char* dir, const char* name, void** rows_data, int32_t cols, int32_t rows,
                             int32_t byte_rows) {
  const std::string path = paf_bench::JoinPath(dir, name);
  File f(path.empty() ? nullptr : std::fopen(path.c_str(), "wb"));
  if (!f) {
    std::printf("ERROR: Cannot open file %s for writing.\n", path.empty() ? name : path.c_str());
    return 0;
  }
  if (byte_rows != 1) return WritePlane(f.get(), reinterpret_cast<uint16_t**>(rows_data), cols, rows) ? 1 : 0;
  uint8_t** src = reinterpret_cast<uint8_t**>(rows_data);
  // Byte rows are widened to 16 bits through this buffer without scaling, so 0xAB is written as
  // 0x00AB and the file has the same layout as one from 16-bit rows.
  std::vector<uint16_t> line(static_cast<size_t>(std::max(cols, 0)));
  for (int32_t r = 0; r < rows; ++r) {
    std::copy(src[r], src[r] + line.size(), line.begin());
    if (!WriteAll(f.get(), line.data(), line.size() * sizeof(uint16_t))) return 0;
  }
  return 1;
}

int write_raw_unsigned_short_odd(const char* path, uint16_t** img, int32_t cols, int32_t rows) {
  File f(std::fopen(path, "wb"));
  if (!f) {
    std::printf("ERROR: Cannot open file %s for writing.\n", path);
    return 0;
  }
  // Keeps columns 1, 3, 5 and so on, which gives cols / 2 samples per row: with cols = 5, columns
  // 1 and 3 are written.
  for (int32_t r = 0; r < rows; ++r)
    for (int32_t c = 1; c < cols; c += 2)
      if (!WriteAll(f.get(), &img[r][c], sizeof(uint16_t))) return 0;
  return 1;
}

int write_rgb_short(const char* path, uint16_t** r, uint16_t** g, uint16_t** b, int32_t cols, int32_t rows) {
  File f = OpenImage(path, "wb");
  if (!f) return 0;
  for (int32_t y = 0; y < rows; ++y)
    for (int32_t x = 0; x < cols; ++x) {
      const uint16_t px[3] = {r[y][x], g[y][x], b[y][x]};
      if (!WriteAll(f.get(), px, sizeof px)) return 0;
    }
  return 1;
}

int write_yuv_byte(const char* path, uint8_t** y, uint8_t** u, uint8_t** v, int32_t cols, int32_t rows) {
  File f = OpenImage(path, "wb");
  // The planes follow one another as Y, U, V, and the first failure skips the rest. A 4 x 4 image
  // takes 16 + 4 + 4 = 24 bytes.
  return f && WritePlane(f.get(), y, cols, rows) && WritePlane(f.get(), u, cols / 2, rows / 2) &&
                 WritePlane(f.get(), v, cols / 2, rows / 2)
             ? 1
             : 0;
}

int read_lut(const char* path, uint16_t* table, int32_t count) {
  File f(path ? std::fopen(path, "rb") : nullptr);
  if (!f) {
    std::printf("Cannot open the lut file %s\n", path ? path : "");
    return 0;
  }
  // Reading into a temporary first means a short file leaves the caller's table unchanged.
  std::vector<uint16_t> values(static_cast<size_t>(std::max(count, 0)));
  if (!ReadExact(f.get(), values.data(), values.size() * sizeof(uint16_t))) {
    std::printf("The lut file %s holds fewer than %d values\n", path, count);
    return 0;
  }
  std::copy(values.begin(), values.end(), table);
  return 1;
}

int write_merge_flag_u16(const char* path, uint16_t** img, uint8_t** flag, int32_t cols, int32_t rows) {
  File f = OpenImage(path, "wb");
  if (!f) return 0;
  std::vector<uint16_t> line(static_cast<size_t>(std::max(cols, 0)));
  for (int32_t r = 0; r < rows; ++r) {
    // Flag 2 paints the sample 4095 and flag 1 paints it 0; with any other flag the image value
    // goes through.
    for (int32_t c = 0; c < cols; ++c) line[c] = flag[r][c] == 2 ? 4095 : flag[r][c] == 1 ? 0 : img[r][c];
    if (!WriteAll(f.get(), line.data(), line.size() * sizeof(uint16_t))) return 0;
  }
  return 1;
}

void conv_yuv4xxto444(uint8_t** y, uint8_t** u, uint8_t** v, uint8_t** yuv, int32_t cols, int32_t rows,
                      int32_t full_height) {
  for (int32_t r = 0; r < rows; ++r) {
    // Chroma is repeated, not interpolated: luma column 5 takes chroma column 2, and row 5 takes
    // chroma row 2, or row 5 with full_height. Odd sizes therefore need chroma planes rounded up.
    const int32_t cr = full_height ? r : r / 2;
    for (int32_t c = 0; c < cols; ++c) {
      yuv[r][3 * c] = y[r][c];
      yuv[r][3 * c + 1] = u[cr][c / 2];
      yuv[r][3 * c + 2] = v[cr][c / 2];
    }
  }
}

void conv_yuv444to4xx(uint8_t** yuv, uint8_t** y, uint8_t** u, uint8_t** v, int32_t cols, int32_t rows,
                      int32_t full_height) {
  for (int32_t r = 0; r < rows; ++r) {
    const int32_t cr = full_height ? r : r / 2;
    for (int32_t c = 0; c < cols; ++c) {
      y[r][c] = yuv[r][3 * c];
      // Pixels sharing a chroma sample overwrite each other, so the last one visited, the
      // rightmost of the lowest row, decides the value. Nothing is averaged.
      u[cr][c / 2] = yuv[r][3 * c + 1];
      v[cr][c / 2] = yuv[r][3 * c + 2];
    }
  }
}

void rgb888toyuv420(uint8_t** rgb, uint8_t** y, uint8_t** u, uint8_t** v, int32_t cols, int32_t rows) {
  // Works on whole 2 x 2 blocks; with an odd size the last row or column is left out, and its luma
  // is not written either.
  for (int32_t by = 0; by + 1 < rows; by += 2)
    for (int32_t bx = 0; bx + 1 < cols; bx += 2) {
      int32_t su = 0, sv = 0;
      for (int32_t dy = 0; dy < 2; ++dy)
        for (int32_t dx = 0; dx < 2; ++dx) {
          const uint8_t* px = &rgb[by + dy][3 * (bx + dx)];
          const double r = px[0], g = px[1], b = px[2];
          y[by + dy][bx + dx] = Clamp255(static_cast<int32_t>(0.299 * r + 0.587 * g + 0.114 * b));
          su += static_cast<int32_t>(-0.169 * r - 0.331 * g + 0.5 * b);
          sv += static_cast<int32_t>(0.5 * r - 0.419 * g - 0.081 * b);
        }
      // The chroma is the mean of the block's four terms, truncated toward zero at each step. A
      // pure red block (255, 0, 0) has luma 76, su = 4 * -43 = -172 and a mean of -43, stored as
      // 85; its sv mean of 127 is stored as 255.
      u[by / 2][bx / 2] = StoreChroma(su / 4);
      v[by / 2][bx / 2] = StoreChroma(sv / 4);
    }
}

void yuv420torgb888(uint8_t** y, uint8_t** u, uint8_t** v, uint8_t** rgb, int32_t cols, int32_t rows) {
  for (int32_t r = 0; r < rows; ++r)
    for (int32_t c = 0; c < cols; ++c) {
      const double yy = y[r][c];
      // Removing the offset of 128 makes chroma signed again. Y 76, U 85, V 255 gives cu = -43 and
      // cv = 127, hence (254, 0, 0) after clamping and truncation.
      const double cu = u[r / 2][c / 2] - 128.0;
      const double cv = v[r / 2][c / 2] - 128.0;
      uint8_t* px = &rgb[r][3 * c];
      px[0] = Clamp255(yy + 1.402 * cv);
      px[1] = Clamp255(yy - 0.34414 * cu - 0.71414 * cv);
      px[2] = Clamp255(yy + 1.772 * cu);
    }
}

char* mrgstr(const char* a, const char* b, int32_t number, const char* c) {
  // Each call overwrites the previous result, so a caller that needs two names at once must copy
  // the first. The parts "out/", "img", 7 and ".raw" give "out/img_07.raw".
  static char buffer[512];
  // A name cut at the buffer's end could name another file: a result that
  // does not fit is the empty name, which opens nothing.
  const int n = std::snprintf(buffer, sizeof buffer, "%s%s_%02d%s", a ? a : "", b ? b : "", number, c ? c : "");
  if (n < 0 || static_cast<size_t>(n) >= sizeof buffer) buffer[0] = '\0';
  return buffer;
}
