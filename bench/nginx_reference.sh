# Sourced by the load-run scripts (bench/*_vs_nginx.sh): nginx as the reference server, with a
# private configuration (one worker, no access log, keep-alive without a request limit) that
# serves the folder $work/www, pinned to one core. Sourcing it (with $core, the server's core,
# set) makes $work (www/ and nginx/ in it) and the array pids, which are ended and removed at
# exit, and $client_cores and $threads for wrk.

# wrk runs on the other cores this script may use (under `taskset -c 2-7` only those) so that
# it never competes with the server for its core nor leaves the set it was given;
# OV_BENCH_CLIENT_CORES names them instead.
client_cores="${OV_BENCH_CLIENT_CORES:-$(python3 -c 'import os, sys
print(",".join(str(c) for c in sorted(os.sched_getaffinity(0)) if c != int(sys.argv[1])))' "$core")}"
cores="$(echo "$client_cores" | tr ',' '\n' | grep -c .)"
if [ "$cores" -lt 1 ]; then echo "needs at least two cores (server and wrk apart)"; exit 1; fi
threads=$((cores < 4 ? cores : 4))

work="$(mktemp -d)"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
# nginx workers drop root for an unprivileged user, who must read the files.
chmod 755 "$work"
mkdir -p "$work/www" "$work/nginx"

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'
}

# start_nginx <core>: sets ng_port.
start_nginx() {
  ng_port="$(free_port)"
  cat >"$work/nginx/nginx.conf" <<CONF
daemon off;
worker_processes 1;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 1024; }
http {
  access_log off;
  sendfile on;
  tcp_nopush on;
  keepalive_timeout 10s;
  keepalive_requests 1000000;
  client_body_temp_path $work/nginx/body;
  proxy_temp_path $work/nginx/proxy;
  fastcgi_temp_path $work/nginx/fastcgi;
  uwsgi_temp_path $work/nginx/uwsgi;
  scgi_temp_path $work/nginx/scgi;
  server {
    listen 127.0.0.1:$ng_port;
    root $work/www;
  }
}
CONF
  taskset -c "$1" nginx -c "$work/nginx/nginx.conf" -p "$work/nginx" &
  pids+=($!)
}
