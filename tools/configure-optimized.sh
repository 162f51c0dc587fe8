#!/usr/bin/env bash
# Configures the optimized build that ./run.sh and ./test.sh share (build/release unless a
# folder is given; further arguments go to cmake): one configuration, so either reuses what
# the other built.
# clang with line tables only (backtraces and the sanitizers keep file:line): a cold build with
# its tests and benchmarks took half the CPU of gcc with full debug information (985 s against
# 2,035 s), and the program runs as fast.
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${1:-build/release}"
shift || true
# CMake reads CC and CXX only into a fresh cache: a folder configured with another compiler
# (gcc, before) would keep it. Such a folder is configured afresh; its objects are rebuilt and
# bin/ (where the program keeps its own files when ./run.sh starts it) stays as it is.
cache="$dir/CMakeCache.txt"
if [ -f "$cache" ] && ! grep -Eq '^CMAKE_CXX_COMPILER:[A-Z]+=(.*/)?clang\+\+$' "$cache"; then
  echo "$dir was configured with another compiler: configuring it afresh for clang"
  rm -rf "$cache" "$dir/CMakeFiles"
fi
CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DOV_TESTS=ON -DOV_WERROR=ON -DOV_BENCH=ON -DOV_UNITY=ON -DOV_FULL_DEBUG_INFO=OFF \
  -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld -DCMAKE_SHARED_LINKER_FLAGS=-fuse-ld=lld "$@" >/dev/null
