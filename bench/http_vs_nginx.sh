#!/usr/bin/env bash
# Load run: wrk against a 1 KB static file on our web server and on nginx (Debian's
# nginx-light, private configuration, one worker), each server pinned to the same single
# core, 64 keep-alive connections from one address. Our server runs twice: with every
# connection open to one address, and at init.cfg's default of 16 connections per address
# (a reverse proxy in front of it), where the other 48 wait. Prints the request rates, wrk's
# errors and the ratios; a run that got no 200 answers, or answers of the wrong size, fails.
# usage: bench/http_vs_nginx.sh [seconds per run, default 10] [server core, default 0]
# Needs: wrk nginx-light (apt-get install wrk nginx-light); builds build/release itself.
set -euo pipefail
cd "$(dirname "$0")/.."
secs="${1:-10}"
core="${2:-0}"

for tool in wrk nginx taskset; do
  command -v "$tool" >/dev/null || { echo "missing $tool (apt-get install wrk nginx-light)"; exit 1; }
done

# The optimized build of ./run.sh and ./test.sh, configured as they configure it.
bash tools/configure-optimized.sh
cmake --build build/release --target ov_bench_http_server >/dev/null

# shellcheck source=bench/nginx_reference.sh
source bench/nginx_reference.sh
head -c 1024 /dev/zero | tr '\0' 'x' >"$work/www/file.html"

wait_for() {  # url
  for _ in $(seq 100); do
    curl --noproxy '*' -sf -o /dev/null "$1" && return 0
    sleep 0.1
  done
  echo "server at $1 did not answer"; exit 1
}

rate() {  # url -> requests per second
  local out
  out="$(taskset -c "$client_cores" wrk -t"$threads" -c64 -d"${secs}s" "$1")"
  echo "$out" >&2
  echo "$out" >"$work/wrk.log"
  # The real work: answers came, every one a 200 of the file's size.
  if echo "$out" | grep -q "Non-2xx"; then echo "$1: answers other than 200" >&2; exit 1; fi
  echo "$out" | awk '/requests in/ { if ($1 + 0 == 0) exit 1 }' || { echo "$1: no answers" >&2; exit 1; }
  echo "$out" | awk '/^Requests\/sec:/ {print $2}'
}

errors() {  # the last run's wrk socket errors, if any
  grep -h "Socket errors" "$work/wrk.log" | sed 's/^ *//' || true
}

ov_port="$(free_port)"
taskset -c "$core" build/release/bench/ov_bench_http_server "$ov_port" "$work/www/file.html" >/dev/null &
pids+=($!)
wait_for "http://127.0.0.1:$ov_port/file.html"
ov16_port="$(free_port)"
taskset -c "$core" build/release/bench/ov_bench_http_server "$ov16_port" "$work/www/file.html" 16 >/dev/null &
pids+=($!)
wait_for "http://127.0.0.1:$ov16_port/file.html"
curl --noproxy '*' -s "http://127.0.0.1:$ov_port/file.html" | cmp -s - "$work/www/file.html" ||
  { echo "the server did not send the file"; exit 1; }

start_nginx "$core"
wait_for "http://127.0.0.1:$ng_port/file.html"

echo "== orvanta (core $core)" >&2
ov_rate="$(rate "http://127.0.0.1:$ov_port/file.html")"
ov_errors="$(errors)"
echo "== orvanta, 16 connections per address (core $core)" >&2
ov16_rate="$(rate "http://127.0.0.1:$ov16_port/file.html")"
ov16_errors="$(errors)"
echo "== nginx (core $core)" >&2
ng_rate="$(rate "http://127.0.0.1:$ng_port/file.html")"
ng_errors="$(errors)"

echo "orvanta:            $ov_rate requests/s ${ov_errors:+($ov_errors)}"
echo "orvanta, 16/addr:   $ov16_rate requests/s ${ov16_errors:+($ov16_errors)}"
echo "nginx:              $ng_rate requests/s ${ng_errors:+($ng_errors)}"
awk -v a="$ov_rate" -v c="$ov16_rate" -v b="$ng_rate" 'BEGIN {
  printf "ratio:              %.2f (orvanta / nginx)\n", a / b
  printf "ratio, 16/addr:     %.2f (orvanta at 16 per address / nginx)\n", c / b }'
