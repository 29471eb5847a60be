#!/usr/bin/env bash
# Installs what the builds need on a fresh Debian machine (only what is missing).
set -euo pipefail
need=(cmake ninja-build g++ libgtest-dev libgmock-dev googletest libbenchmark-dev
      ocl-icd-opencl-dev opencl-headers pocl-opencl-icd
      g++-aarch64-linux-gnu qemu-user binutils-aarch64-linux-gnu
      ocl-icd-opencl-dev:arm64 ocl-icd-libopencl1:arm64
      clang libclang-rt-dev)
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
if ! dpkg --print-foreign-architectures | grep -qx arm64; then
  $sudo dpkg --add-architecture arm64
  added_arch=1
fi
missing=()
for p in "${need[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ] || [ -n "${added_arch:-}" ]; then
  $sudo apt-get update -qq
  [ ${#missing[@]} -eq 0 ] || DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
