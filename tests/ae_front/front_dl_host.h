// The front AE library as a host loads it: dlopen from $QV_LIB_DIR and a
// guarded work buffer of one context block.
#pragma once

#include <cstdint>

#include "host/dl_library.h"
#include "qvae_api.h"

namespace frontae {

inline constexpr uint64_t kBlockSize = 16712;
inline constexpr uint64_t kPropertyAt = 13352;
inline constexpr uint64_t kEntryAt = 13592;

class Library : public hostdl::DlLibrary {
 public:
  Library() : DlLibrary("B58ZE_libQvAeFront.so") {}
};

using hostdl::GuardedBuffer;

}  // namespace frontae

#define FRONT_FN(lib, name) (lib).Get<decltype(name)>(#name)
