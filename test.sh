#!/usr/bin/env bash
# Builds and runs every test. Phases, each printing its time at its end:
#  - the Debian packages;
#  - the house rules that a script can check (tools/check_*.py, with their own tests), before
#    any build, so a broken rule shows in seconds;
#  - the optimized clang build of ./run.sh (build/release, reused when it is there) with its
#    tests (the test code itself at -O0) and the benchmarks, the tests run once;
#  - one clang build with AddressSanitizer, UndefinedBehaviorSanitizer, libFuzzer's coverage
#    (of the program's code; the test code goes without) and -Werror (build/asan), whose objects
#    serve both the tests (ctest in parallel, all but the browser checks) and the fuzz targets (each run for a short bounded
#    time on its seed corpus);
#  - the tests of the libraries with threads of their own once more under ThreadSanitizer.
# The two sanitizer builds compile at idle priority behind the tests that run before them.
set -euo pipefail
cd "$(dirname "$0")"
root="$(pwd)"
jobs="$(nproc)"
# The test phases wait on servers, ticks and browsers as well as compute, so each runs more
# cases at once than there are processors. The optimized pass waits far more than it
# computes: with four at once on two processors it opened with minutes of the long
# end-to-end cases alone at a fifth of the processors, so it runs at least eight at once.
# The address sanitizer's pass computes more: on two processors, four at once left them a
# third idle once the thread sanitizer's build behind it was done (8m50s), six kept them
# busy (7m36s). The thread sanitizer's cases wait more than they compute: two at once
# kept two processors a third busy (2m59s), eight at once busy (1m23s). Not more than one
# per processor past those: sixteen at once on six processors, with the ASan build behind
# them, saw three Wake-on-LAN cases' lab programs not start within ten seconds. The builds
# keep one per core.
asan_test_jobs=$((jobs > 6 ? jobs : 6))
waiting_test_jobs=$((jobs > 8 ? jobs : 8))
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

phase "house rules"
if ! out="$(python3 tools/house_rules_test.py 2>&1)"; then
  echo "$out"; echo "the tests of the house-rule checks failed"; status=1
fi
for check in tools/check_catch_all.py tools/check_file_access.py tools/check_test_headers.py; do
  if ! python3 "$check"; then
    echo "house rule broken (above: file:line: the rule): $check"; status=1
  fi
done
phase_end

# lld links the many sanitized test executables several times faster than ld. Every build
# compiles its sources in batches (OV_UNITY, on by default: half the CPU of a cold build); every
# build keeps line tables only (reports and backtraces still name file and line).
lld=(-DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld -DCMAKE_SHARED_LINKER_FLAGS=-fuse-ld=lld)
fast_debug=(-DOV_UNITY=ON -DOV_FULL_DEBUG_INFO=OFF)

phase "build (optimized, as ./run.sh, with the benchmarks)"
# The same configuration as ./run.sh (clang, line tables only), so either reuses what the
# other built.
bash tools/configure-optimized.sh
cmake --build build/release -j "$jobs"
phase_end

# Its executables are linked without position independence: every unit test suite and every
# case that starts a server is a process of its own, and a sanitized, coverage-counting
# executable made position independent spends a third of its start (about 0.1 CPU s of 0.3)
# applying a million relocations.
CC=clang CXX=clang++ cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DOV_FUZZ=ON \
  -DOV_WERROR=ON -DOV_BENCH=OFF "${fast_debug[@]}" "-DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld -no-pie" \
  -DCMAKE_SHARED_LINKER_FLAGS=-fuse-ld=lld >/dev/null
# The libraries that run threads of their own (and the platform layer under them): the
# protocol clients (listeners, syslog server, trap collector, MIB import), the SSH library
# (name-look-up worker, session loop) and the operator pages among them. Their cases against
# real daemons (label peer) stay out of this pass; their own threads do not.
tsan_libs=(platform foundation core statistics pages_objects pages_settings actions clients ssh
           pages_operators)
# clang: it compiles these sanitized objects in two thirds of gcc's time.
CC=clang CXX=clang++ cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DOV_TSAN=ON \
  -DOV_WERROR=ON "${fast_debug[@]}" "${lld[@]}" -DOV_ONLY_LIBS="$(IFS=';'; echo "${tsan_libs[*]}")" >/dev/null
tsan_targets=()
for lib in "${tsan_libs[@]}"; do
  if cmake --build build/tsan --target help | grep -q "^ov_${lib}_tests:"; then
    tsan_targets+=("ov_${lib}_tests")
  fi
done

# The test phases wait on servers, ticks and browsers for much of their time (the optimized
# one for over half of it on two processors), so the sanitizer builds run behind them, one
# after the other, at idle priority (SCHED_IDLE: a compiler runs only on a processor no test
# wants, and gives it up at once). The cases labelled "alone" load the whole machine on purpose
# and wait for it to be quiet again, so they run only once no build does.
background_builds() {
  local s=$SECONDS rc=0
  cmake --build build/asan -j "$jobs" || rc=$?
  echo "$rc $((SECONDS - s))" > build/asan.built
  s=$SECONDS rc=0
  if [ "${#tsan_targets[@]}" -gt 0 ]; then
    cmake --build build/tsan -j "$jobs" --target "${tsan_targets[@]}" || rc=$?
  fi
  echo "$rc $((SECONDS - s))" > build/tsan.built
}
rm -f build/asan.built build/tsan.built
# A session of its own, so that a run that stops early takes the compilers with it.
setsid chrt --idle 0 bash -c \
  "$(declare -p jobs tsan_targets); $(declare -f background_builds); background_builds" \
  > build/background.log 2>&1 &
background=$!
trap 'kill -- -"$background" 2>/dev/null || true' EXIT

# Waits for a background build's mark, then prints how long it compiled; a failed build ends
# the run with its output.
wait_built() {
  local mark="build/$1.built" rc took
  phase "build ($2: what is left behind the tests)"
  while [ ! -e "$mark" ]; do
    if ! kill -0 "$background" 2>/dev/null && [ ! -e "$mark" ]; then
      echo "the background builds ended without $mark:"; cat build/background.log; exit 1
    fi
    sleep 1
  done
  read -r rc took < "$mark"
  if [ "$rc" -ne 0 ]; then
    echo "the $2 build failed:"; cat build/background.log; exit 1
  fi
  printf '   (it compiled for %dm%02ds in all)\n' $((took / 60)) $((took % 60))
  phase_end
}

phase "tests (optimized; the address sanitizer build behind them)"
(cd build/release && ctest -j "$waiting_test_jobs" -LE '^alone$' --output-on-failure \
    --timeout 300) ||
  status=1
phase_end

wait_built asan "clang: address + undefined sanitizers, fuzz coverage"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# The browser checks (label browser) run in the optimized pass only: what they assert is what
# only a browser shows (layout, scripts, clicks, menus), the same whatever the server's build,
# and the requests they make reach the sanitized server through the page and curl-level cases
# of this pass. On two processors they were a quarter of this pass.
phase "tests (address + undefined sanitizers; the thread sanitizer build behind them)"
(cd build/asan && ctest -j "$asan_test_jobs" -LE '^(alone|browser)$' --output-on-failure \
    --timeout 300) ||
  status=1
phase_end

if compgen -G "build/asan/fuzzers/fuzz_*" >/dev/null; then
  phase "fuzz targets (bounded runs)"
  bash tools/run-fuzzers.sh build/asan "${OV_FUZZ_SECONDS:-60}" || status=1
  phase_end
fi

wait_built tsan "thread sanitizer: ${tsan_libs[*]}"
wait "$background"
if [ "${#tsan_targets[@]}" -gt 0 ]; then
  phase "tests (thread sanitizer: ${tsan_libs[*]})"
  # TSan cannot map its shadow memory under the kernel's large mmap randomisation.
  (cd build/tsan && TSAN_OPTIONS=halt_on_error=1 setarch "$(uname -m)" -R \
      ctest -j "$waiting_test_jobs" -L "$(IFS='|'; echo "${tsan_libs[*]}")" -LE peer \
      --output-on-failure \
      --timeout 300) || status=1
  phase_end
fi

phase "tests that load the whole machine (optimized, then the sanitizers)"
(cd build/release && ctest -L '^alone$' --output-on-failure --timeout 300) || status=1
(cd build/asan && ctest -L '^alone$' --output-on-failure --timeout 300) || status=1
phase_end

total=$((SECONDS - started))
printf '== all phases: %dm%02ds\n' $((total / 60)) $((total % 60))
exit $status
