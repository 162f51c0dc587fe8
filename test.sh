#!/usr/bin/env bash
# Builds and runs every test. Phases, each printing its time at its end:
#  - the Debian packages;
#  - one clang build with AddressSanitizer, UndefinedBehaviorSanitizer, libFuzzer's coverage
#    (of the program's code; the test code goes without) and -Werror (build/asan), whose objects
#    serve both the tests (ctest in parallel) and the fuzz targets (each run for a short bounded
#    time on its seed corpus);
#  - the tests of the libraries with threads of their own once more under ThreadSanitizer;
#  - the optimized build of ./run.sh (build/release, reused when it is there) with its tests
#    (the test code itself at -O1) and the benchmarks, the tests run once.
set -euo pipefail
cd "$(dirname "$0")"
root="$(pwd)"
jobs="$(nproc)"
# The test phases wait on servers, ticks and browsers as well as compute. Under the address
# sanitizer the processors are what runs out: on two of them the phase kept both busy with
# four cases at once, and eight at once took as long, each case stretched. The optimized
# pass waits far more than it computes: with four at once on two processors it opened with
# minutes of the long end-to-end cases alone at a fifth of the processors, so it runs four
# cases per processor (at most 16). The builds, and the thread sanitizer's unit cases (no
# servers, all computing), keep one per core.
test_jobs=$((jobs > 4 ? jobs : 4))
optimized_test_jobs=$((jobs * 4 < 16 ? jobs * 4 : 16))
# Let ccache share results between clones of the repository in other folders.
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=true

started=$SECONDS
phase_name=""
phase_started=$SECONDS
phase() {
  phase_name="$1"
  phase_started=$SECONDS
  echo "== $phase_name"
}
phase_end() {
  local took=$((SECONDS - phase_started))
  printf '== %s: %dm%02ds\n' "$phase_name" $((took / 60)) $((took % 60))
}

phase "packages"
bash tools/install-deps.sh
phase_end

status=0

phase "build (clang: address + undefined sanitizers, fuzz coverage)"
# lld links the many sanitized test executables several times faster than ld. Every build
# compiles its sources in batches (OV_UNITY, on by default: half the CPU of a cold build); the
# sanitizer builds keep line tables only (reports still name file and line).
lld=(-DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld -DCMAKE_SHARED_LINKER_FLAGS=-fuse-ld=lld)
fast_debug=(-DOV_UNITY=ON -DOV_FULL_DEBUG_INFO=OFF)
# Its executables are linked without position independence: every unit test suite and every
# case that starts a server is a process of its own, and a sanitized, coverage-counting
# executable made position independent spends a third of its start (about 0.1 CPU s of 0.3)
# applying a million relocations.
CC=clang CXX=clang++ cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DOV_FUZZ=ON \
  -DOV_WERROR=ON -DOV_BENCH=OFF "${fast_debug[@]}" "-DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld -no-pie" \
  -DCMAKE_SHARED_LINKER_FLAGS=-fuse-ld=lld >/dev/null
cmake --build build/asan -j "$jobs"
phase_end

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

phase "tests (address + undefined sanitizers)"
(cd build/asan && ctest -j "$test_jobs" --output-on-failure --timeout 300) || status=1
phase_end

if compgen -G "build/asan/fuzzers/fuzz_*" >/dev/null; then
  phase "fuzz targets (bounded runs)"
  bash tools/run-fuzzers.sh build/asan "${OV_FUZZ_SECONDS:-60}" || status=1
  phase_end
fi

# The libraries that run threads of their own (and the platform layer under them).
tsan_libs=(platform foundation core statistics pages_objects pages_settings actions)
phase "build (thread sanitizer: ${tsan_libs[*]})"
# clang: it compiles these sanitized objects in two thirds of gcc's time.
CC=clang CXX=clang++ cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DOV_TSAN=ON \
  -DOV_WERROR=ON "${fast_debug[@]}" "${lld[@]}" -DOV_ONLY_LIBS="$(IFS=';'; echo "${tsan_libs[*]}")" >/dev/null
targets=()
for lib in "${tsan_libs[@]}"; do
  if cmake --build build/tsan --target help | grep -q "^ov_${lib}_tests:"; then
    targets+=("ov_${lib}_tests")
  fi
done
if [ "${#targets[@]}" -gt 0 ]; then
  cmake --build build/tsan -j "$jobs" --target "${targets[@]}"
fi
phase_end
if [ "${#targets[@]}" -gt 0 ]; then
  phase "tests (thread sanitizer: ${tsan_libs[*]})"
  # TSan cannot map its shadow memory under the kernel's large mmap randomisation.
  (cd build/tsan && TSAN_OPTIONS=halt_on_error=1 setarch "$(uname -m)" -R \
      ctest -j "$jobs" -L "$(IFS='|'; echo "${tsan_libs[*]}")" -LE peer --output-on-failure \
      --timeout 300) || status=1
  phase_end
fi

phase "build (optimized, as ./run.sh, with the benchmarks)"
# The same configuration as ./run.sh, so either reuses what the other built.
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOV_TESTS=ON \
  -DOV_WERROR=ON -DOV_BENCH=ON -DOV_UNITY=ON "${lld[@]}" >/dev/null
cmake --build build/release -j "$jobs"
phase_end

phase "tests (optimized)"
(cd build/release && ctest -j "$optimized_test_jobs" --output-on-failure --timeout 300) || status=1
phase_end

total=$((SECONDS - started))
printf '== all phases: %dm%02ds\n' $((total / 60)) $((total % 60))
exit $status
