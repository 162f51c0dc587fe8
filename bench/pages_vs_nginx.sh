#!/usr/bin/env bash
# Load run of the rendered pages: wrk against agent.list.xsi (1,000 agents: 100 hosts of 10)
# and object.list.xsi (100 hosts) on our web server, and against nginx sending the same saved
# page, each server pinned to the same single core, 4 keep-alive connections. Each run first
# checks that the page lists every agent or host. Prints pages per second, the goal and the
# ratio to nginx.
# usage: bench/pages_vs_nginx.sh [seconds per run, default 10] [server core, default 0]
# Needs: wrk nginx-light (apt-get install wrk nginx-light); builds build/release itself.
# OV_PAGESERVER names another page server binary (a before-build to compare in one sitting).
# OV_PAGES names the pages to run, by label ("object_list", "agent_list"; default both).
set -euo pipefail
cd "$(dirname "$0")/.."
secs="${1:-10}"
core="${2:-0}"

for tool in wrk nginx taskset curl; do
  command -v "$tool" >/dev/null || { echo "missing $tool (apt-get install wrk nginx-light curl)"; exit 1; }
done

if [ -z "${OV_BENCH_NO_BUILD:-}" ]; then
  bash tools/configure-optimized.sh
  cmake --build build/release --target ov_bench_pageserver >/dev/null
fi

# shellcheck source=bench/nginx_reference.sh
source bench/nginx_reference.sh

rate() {  # url [cookie] -> requests per second
  local out
  if [ -n "${2:-}" ]; then
    out="$(taskset -c "$client_cores" wrk -t"$threads" -c4 -d"${secs}s" -H "Cookie: $2" "$1")"
  else
    out="$(taskset -c "$client_cores" wrk -t"$threads" -c4 -d"${secs}s" "$1")"
  fi
  echo "$out" >&2
  # Pages per second counts answered pages only: a 503 of the render gate is not a page.
  echo "$out" | awk '/requests in/ {n = $1; s = $4 + 0} /Non-2xx/ {bad = $5}
                     END {printf "%.2f\n", (n - bad) / s}'
}

start_nginx "$core"

# run <label> <hosts> <agents per host> <page> <row marker> <rows expected> <goal pages/s>
run() {
  local label="$1" hosts="$2" agents="$3" page="$4" marker="$5" expected="$6" goal="$7"
  mkfifo "$work/in.$label"
  taskset -c "$core" "${OV_PAGESERVER:-build/release/bench/ov_bench_pageserver}" "$hosts" "$agents" \
    <"$work/in.$label" >"$work/out.$label" &
  local server=$!
  pids+=("$server")
  exec {hold}>"$work/in.$label"
  for _ in $(seq 600); do [ -s "$work/out.$label" ] && break; sleep 0.1; done
  read -r port session <"$work/out.$label"
  local cookie="sessionid=$session"
  curl --noproxy '*' -sf -H "Cookie: $cookie" -o "$work/www/$label.html" "http://127.0.0.1:$port/$page"
  local rows
  rows="$(grep -o "$marker" "$work/www/$label.html" | wc -l)"
  if [ "$rows" -ne "$expected" ]; then
    echo "$label: the page shows $rows rows, $expected expected"; exit 1
  fi
  echo "== $label: orvanta (core $core), $(wc -c <"$work/www/$label.html") bytes, $rows rows" >&2
  local ov
  ov="$(rate "http://127.0.0.1:$port/$page" "$cookie")"
  echo "== $label: nginx (core $core)" >&2
  local ng
  ng="$(rate "http://127.0.0.1:$ng_port/$label.html")"
  echo "$label: orvanta $ov pages/s (goal >= $goal), nginx $ng pages/s"
  awk -v a="$ov" -v b="$ng" -v g="$goal" -v l="$label" \
    'BEGIN { printf "%s: ratio %.3f (orvanta / nginx), goal %s\n", l, a / b, a >= g ? "met" : "NOT met" }'
  exec {hold}>&-
  wait "$server" 2>/dev/null || true
}

pages="${OV_PAGES:-agent_list object_list}"
wanted() { [[ " $pages " == *" $1 "* ]]; }

if wanted agent_list; then
  run agent_list 100 10 agent.list.xsi "class=\"name agent-name\"" 1000 1000
fi
if wanted object_list; then
  run object_list 100 10 object.list.xsi "<td class=\"name\"><a href=\"object.info.xsi?objectid=" 100 5000
fi
