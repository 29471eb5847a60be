#!/usr/bin/env bash
# Builds the libraries and runs the example host over its simulated scene.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -G Ninja -S . -B build/example -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_TESTS=OFF -DQV_BENCH=OFF \
  -DQV_AF_LEARNING_DIR="$PWD/build/example/afdata"
mkdir -p build/example/afdata
cmake --build build/example -j "$(nproc)" --target example_host
./build/example/examples/example_host "$PWD/build/example/lib" "$@"
