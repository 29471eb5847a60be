// Walk of the EV-program data both AE libraries bind: u16 words, a 4-word
// header (the second the scene quantity), then the scene records back to
// back. A record is its length (u16 units, itself included), three header
// words and seven tables, each a lone 0 (empty) or a point count, seven
// parameters and four words a point.
#pragma once

#include <cstdint>

namespace QvAe::EvpWalk {

inline constexpr uint32_t kEvpHeaderWords = 4;
inline constexpr uint32_t kSceneHeaderWords = 4;
inline constexpr uint32_t kTableHeaderWords = 8;
inline constexpr int kTables = 7;

// u16 units a table occupies.
inline uint32_t TableWords(const uint16_t* table) {
  return table[0] == 0 ? 1 : kTableHeaderWords + 4u * table[0];
}

// Start of scene record index; the caller has checked that it exists.
inline const uint16_t* Record(const uint16_t* data, uint32_t index) {
  uint32_t at = kEvpHeaderWords;
  for (uint32_t i = 0; i < index; ++i) at += data[at];
  return data + at;
}

// The seven tables of a record, null for an empty one.
inline void RawTables(const uint16_t* record, const uint16_t* raw[kTables]) {
  const uint16_t* t = record + kSceneHeaderWords;
  for (int k = 0; k < kTables; ++k) {
    raw[k] = t[0] == 0 ? nullptr : t;
    t += TableWords(t);
  }
}

}  // namespace QvAe::EvpWalk
