#!/usr/bin/env bash
# Runs every libFuzzer target of the fuzz build for a while, from the seed
# corpora in tests/fuzz/corpus/. A crash leaves its input in build/fuzz/findings/.
#   bash scripts/fuzz.sh [seconds per target, default 600] [target ...]
# QV_FUZZ_SEED fixes libFuzzer's random seed (0, the default here: a new one each run).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
shift || true
dir=build/fuzz
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(rear_af front_af rear_ae front_ae gpu_text gpu_api)
export QV_LIB_DIR=$PWD/$dir/lib
export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
# PoCL runs kernels on its single-threaded device under the sanitizers (see scripts/test.sh).
export POCL_DEVICES=basic LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp
mkdir -p "$dir/findings" "$dir/afdata"
failed=()
for t in "${targets[@]}"; do
  echo "=== fuzz $t (${seconds}s)"
  # New inputs go to a scratch corpus; the checked-in seeds stay as they are.
  mkdir -p "$dir/corpus/$t"
  # A finding stops this target only: the others still run, the script fails at the end.
  "$dir/tests/fuzz/${t}_fuzz" -max_total_time="$seconds" -seed="${QV_FUZZ_SEED:-0}" -max_len=20000 -print_final_stats=1 -close_fd_mask=1 \
      -artifact_prefix="$PWD/$dir/findings/${t}-" "$dir/corpus/$t" "tests/fuzz/corpus/$t" || failed+=("$t")
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz findings in: ${failed[*]} (inputs in $dir/findings/)" >&2
  exit 1
fi
