#!/usr/bin/env bash
# Builds the server and runs it in this console with its embedded defaults
# (web interface on port 8080). Ctrl+C stops it.
set -euo pipefail
cd "$(dirname "$0")"
bash tools/install-deps.sh
export CCACHE_BASEDIR="$(pwd)" CCACHE_NOHASHDIR=true
# The same configuration as the optimized pass of ./test.sh, which builds the tests and the
# benchmarks too; this builds the program and its data files only.
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOV_TESTS=ON \
  -DOV_WERROR=ON -DOV_BENCH=ON -DOV_UNITY=ON -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld \
  -DCMAKE_SHARED_LINKER_FLAGS=-fuse-ld=lld >/dev/null
cmake --build build/release -j "$(nproc)" --target ov_program
exec build/release/bin/orvanta -d "$@"
