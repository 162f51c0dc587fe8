#!/bin/bash
# Starts a private tinyproxy on a free loopback port (an HTTP proxy that adds a Via header).
# usage: start.sh <work folder> [<user>:<password>]
# With a user and password the proxy asks for that log-on (Basic, 407).
# Writes <work folder>/tinyproxy.conf, its log and pid file there, and the chosen port to
# <work folder>/port once the proxy accepts connections.
set -u
work=$1
mkdir -p "$work"
user_lines=""
if [ "$(id -u)" = 0 ]; then user_lines=$'User root\nGroup root'; fi
auth_line=""
if [ -n "${2:-}" ]; then auth_line="BasicAuth ${2%%:*} ${2#*:}"; fi
for attempt in $(seq 1 20); do
  port=$(( 20000 + (RANDOM * 32768 + RANDOM) % 40000 ))
  cat > "$work/tinyproxy.conf" <<CONF
$user_lines
Port $port
Listen 127.0.0.1
Timeout 60
MaxClients 100
Allow 127.0.0.1
ViaProxyName "orvanta-test-proxy"
$auth_line
LogFile "$work/tinyproxy.log"
LogLevel Info
PidFile "$work/tinyproxy.pid"
CONF
  /usr/bin/tinyproxy -d -c "$work/tinyproxy.conf" >>"$work/start.err" 2>&1 &
  pid=$!
  echo "$pid" > "$work/tinyproxy.pid.run"
  for _ in $(seq 1 100); do
    if ! kill -0 "$pid" 2>/dev/null; then break; fi
    if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
      echo "$port" > "$work/port"
      exit 0
    fi
    sleep 0.05
  done
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
done
cat "$work/start.err" >&2
exit 1
