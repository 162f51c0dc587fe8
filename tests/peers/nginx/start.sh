#!/bin/bash
# Starts a private nginx on a free loopback port that serves the files of a folder.
# usage: start.sh <work folder> <document root>
# Writes <work folder>/nginx.conf, the logs (access.log lists every request) and the pid
# file there, and the chosen port to <work folder>/port once nginx answers.
set -u
work=$1
root=$2
mkdir -p "$work"
chmod 0755 "$work" "$root"
user_line=""
if [ "$(id -u)" = 0 ]; then user_line="user root;"; fi

for attempt in $(seq 1 20); do
  port=$(( 20000 + (RANDOM * 32768 + RANDOM) % 40000 ))
  cat > "$work/nginx.conf" <<CONF
$user_line
worker_processes 1;
pid $work/nginx.pid;
error_log $work/error.log;
events { worker_connections 64; }
http {
  access_log $work/access.log;
  client_body_temp_path $work/body;
  proxy_temp_path $work/proxy;
  fastcgi_temp_path $work/fastcgi;
  uwsgi_temp_path $work/uwsgi;
  scgi_temp_path $work/scgi;
  default_type text/html;
  server {
    listen 127.0.0.1:$port;
    root $root;
    location / { }
  }
}
CONF
  if /usr/sbin/nginx -p "$work" -c "$work/nginx.conf" -e "$work/error.log" 2>>"$work/start.err"; then
    for _ in $(seq 1 100); do
      if curl -s -o /dev/null --noproxy '*' "http://127.0.0.1:$port/nginx-ready"; then
        echo "$port" > "$work/port"
        exit 0
      fi
      sleep 0.05
    done
    echo "nginx does not answer on port $port" >&2
    exit 1
  fi
  # Port taken (or another start failure): try another one.
done
cat "$work/start.err" >&2
exit 1
