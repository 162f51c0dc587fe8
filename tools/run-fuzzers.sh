#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a bounded time on its seed corpus, in parallel.
# usage: run-fuzzers.sh <build-dir> <seconds>
set -uo pipefail
build="$1"; secs="$2"
work="$(mktemp -d)"
pids=(); names=()
for exe in "$build"/fuzzers/fuzz_*; do
  [ -x "$exe" ] || continue
  name="$(basename "$exe")"
  seeds="$(cat "$exe.corpus")"
  mkdir -p "$work/$name"
  # New inputs go to a scratch corpus so the committed seeds stay as they are. A fixed seed
  # makes a run repeat the last one as far as the time allows, so a finding fails the commit
  # that brought it in, every time, not a later one by chance.
  "$exe" -seed="${OV_FUZZ_SEED:-1}" -max_total_time="$secs" -rss_limit_mb=2048 -timeout=10 \
      -print_final_stats=0 \
      "$work/$name" "$seeds" >"$work/$name.log" 2>&1 &
  pids+=($!); names+=("$name")
done
status=0
for i in "${!pids[@]}"; do
  if wait "${pids[$i]}"; then
    echo "fuzz ${names[$i]}: no finding in ${secs}s ($(grep -c . "$work/${names[$i]}.log") log lines)"
  else
    echo "fuzz ${names[$i]}: FAILED"; tail -n 60 "$work/${names[$i]}.log"; status=1
  fi
done
rm -rf "$work"
exit $status
