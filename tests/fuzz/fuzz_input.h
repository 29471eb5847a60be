// The fuzzer's bytes as a host's inputs: each read overlays the next bytes on
// a record the target has already filled with a valid fixture, so a short
// input still drives the library down its normal path and every byte the
// input does hold changes one host value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace qvfuzz {

class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), left_(size) {}
  bool Empty() const { return left_ == 0; }
  // Overlays up to `size` bytes on `out`; bytes past the input stay as they were.
  void Overlay(void* out, size_t size) {
    const size_t n = size < left_ ? size : left_;
    std::memcpy(out, data_, n);
    data_ += n;
    left_ -= n;
  }
  template <typename T>
  T Take(T fallback = T{}) {
    T v = fallback;
    Overlay(&v, sizeof v);
    return v;
  }

 private:
  const uint8_t* data_;
  size_t left_;
};

// One host write of a frame: `length` input bytes at `offset` (modulo the
// record) inside the record of host values.
template <typename Record>
void OverlayAt(Input& in, Record& record) {
  const size_t at = in.Take<uint16_t>() % sizeof(Record);
  const size_t length = in.Take<uint8_t>();
  in.Overlay(reinterpret_cast<uint8_t*>(&record) + at, length < sizeof(Record) - at ? length : sizeof(Record) - at);
}

// The AF calibration record's values (both AF libraries share the record),
// around the pointers to the blobs and values the host owns.
template <typename Cal>
void OverlayCalibration(Input& in, Cal& cal) {
  in.Overlay(&cal, offsetof(Cal, paf_cal));
  in.Overlay(cal.reserved48, offsetof(Cal, zoom_rate) - offsetof(Cal, reserved48));
  in.Overlay(&cal.tele_dual_flag, sizeof cal - offsetof(Cal, tele_dual_flag));
}

}  // namespace qvfuzz
