#!/usr/bin/env bash
# Builds the server and runs it in this console with its embedded defaults
# (web interface on port 8080). Ctrl+C stops it.
set -euo pipefail
cd "$(dirname "$0")"
bash tools/install-deps.sh
export CCACHE_BASEDIR="$(pwd)" CCACHE_NOHASHDIR=true
# The same configuration as the optimized pass of ./test.sh, which builds the tests and the
# benchmarks too; this builds the program and its data files only.
bash tools/configure-optimized.sh
cmake --build build/release -j "$(nproc)" --target ov_program
exec build/release/bin/orvanta -d "$@"
