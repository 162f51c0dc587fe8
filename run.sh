#!/usr/bin/env bash
# Builds the server and runs it in this console with its embedded defaults
# (web interface on port 8080). Ctrl+C stops it.
set -euo pipefail
cd "$(dirname "$0")"
bash tools/install-deps.sh
export CCACHE_BASEDIR="$(pwd)" CCACHE_NOHASHDIR=true
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOV_TESTS=OFF >/dev/null
cmake --build build/release -j "$(nproc)"
exec build/release/bin/orvanta -d "$@"
