// Host-owned blocks of a QC AP filter tree, as both fake AF hosts hold them.
#pragma once

#include <cstdint>

#include "af_shared_types.h"

namespace fakehost {

struct QcFilterBlockStore {
  _QcFilterBlock block;
  _QcFilterZeroBlock zero;
  uint32_t zero_words[kQcFilterZeroWords];
  _QcFilterCoeffBlock coeff;
  _QcFilterLevelBlock level;
  uint32_t level_table[kQcFilterLevelEntries];
};
struct QcFilterTree {
  _QcLumaBlock luma;
  float luma_weights[3];
  _QcGammaBlock gamma;
  uint32_t gamma_table[kQcGammaEntries];
  _QcSlot2Block slot2;
  QcFilterBlockStore filter[3];  // filter blocks 0, 1, 2 (slots 4, 3, 5)
};

// Points the block set's six slots and every block at the tree's storage.
inline void WireQcFilterTree(QcFilterTree& t, _QcFilterBlockSet* set) {
  t.luma.weights = t.luma_weights;
  t.gamma.table = t.gamma_table;
  for (QcFilterBlockStore& b : t.filter) {
    b.block.zero = &b.zero;
    b.zero.words = b.zero_words;
    b.block.coeff = &b.coeff;
    b.block.level = &b.level;
    b.level.table = b.level_table;
  }
  set->slot[0].block = &t.luma;
  set->slot[1].block = &t.gamma;
  set->slot[2].block = &t.slot2;
  set->slot[3].block = &t.filter[1].block;
  set->slot[4].block = &t.filter[0].block;
  set->slot[5].block = &t.filter[2].block;
}

}  // namespace fakehost
