#!/usr/bin/env bash
# Builds and runs every test. With no argument: the native, sanitizer,
# AArch64 (under qemu) and fuzz builds in turn; or name some of: native
# sanitize aarch64 fuzz. The fuzz build (clang, libFuzzer) runs every fuzz
# target for QV_FUZZ_SECONDS (default 20) from its seed corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=${QV_JOBS:-$(( $(nproc) < 8 ? $(nproc) : 8 ))}
builds=("$@")
[ ${#builds[@]} -gt 0 ] || builds=(native sanitize aarch64 fuzz)
for b in "${builds[@]}"; do
  dir=build/$b
  args=(-G Ninja -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo
        -DQV_AF_LEARNING_DIR="$PWD/$dir/afdata")
  case $b in
    native) ;;
    sanitize) args+=(-DQV_SANITIZE=ON -DQV_BENCH=OFF) ;;
    aarch64) args+=(-DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-aarch64.cmake) ;;
    fuzz) args+=(-DCMAKE_C_COMPILER=/usr/bin/clang -DCMAKE_CXX_COMPILER=/usr/bin/clang++ -DQV_FUZZ=ON -DQV_TESTS=OFF
                 -DQV_BENCH=OFF) ;;
    *) echo "unknown build: $b" >&2; exit 2 ;;
  esac
  echo "=== $b build"
  mkdir -p "$dir/afdata"
  cmake "${args[@]}"
  cmake --build "$dir" -j "$jobs"
  if [ "$b" = fuzz ]; then
    # A fixed seed keeps the short run repeatable; scripts/fuzz.sh explores anew.
    QV_FUZZ_SEED=${QV_FUZZ_SEED:-1} bash scripts/fuzz.sh "${QV_FUZZ_SECONDS:-20}"
    continue
  fi
  echo "=== $b tests"
  export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
  export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp
  # Under the sanitizers PoCL runs kernels on its single-threaded device: the
  # leak check at exit has crashed while PoCL's worker threads shut down.
  run=()
  if [ "$b" = sanitize ]; then run=(env POCL_DEVICES=basic); fi
  "${run[@]}" ctest --test-dir "$dir" -j "$jobs" --output-on-failure --timeout 300
done
