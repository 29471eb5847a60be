// The configuration parts a scene selection mirrors into the scene area, at
// the same offsets in both; the same in each AE library's layouts.
#pragma once

#include <cstring>

namespace QvAe::SceneMirror {

template <typename Area, typename Config>
inline void MirrorFlicker(Area* a, const Config* c) {
  std::memcpy(a->sevenEntry, c->sevenEntry, sizeof a->sevenEntry);
  a->flicker50 = c->flicker50;
  a->flicker60 = c->flicker60;
}

template <typename Area, typename Config>
inline void MirrorTuning(Area* a, const Config* c) {
  std::memcpy(a->meteringPatch, c->meteringPatch, sizeof a->meteringPatch);
  a->spare38 = c->spare38;
  a->algorithm = c->algorithm;
  std::memcpy(a->decision, c->decision, sizeof a->decision);
}

}  // namespace QvAe::SceneMirror
