#!/usr/bin/env bash
# Load run: wrk against a 1 KB static file on our web server and on nginx (Debian's
# nginx-light, private configuration, one worker), each server pinned to the same single
# core, 64 keep-alive connections. Prints both request rates and their ratio.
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
  echo "$out" | awk '/^Requests\/sec:/ {print $2}'
}

ov_port="$(free_port)"
taskset -c "$core" build/release/bench/ov_bench_http_server "$ov_port" "$work/www/file.html" >/dev/null &
pids+=($!)
wait_for "http://127.0.0.1:$ov_port/file.html"

start_nginx "$core"
wait_for "http://127.0.0.1:$ng_port/file.html"

echo "== orvanta (core $core)" >&2
ov_rate="$(rate "http://127.0.0.1:$ov_port/file.html")"
echo "== nginx (core $core)" >&2
ng_rate="$(rate "http://127.0.0.1:$ng_port/file.html")"

echo "orvanta: $ov_rate requests/s"
echo "nginx:   $ng_rate requests/s"
awk -v a="$ov_rate" -v b="$ng_rate" 'BEGIN { printf "ratio:   %.2f (orvanta / nginx)\n", a / b }'
