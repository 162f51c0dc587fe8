#!/bin/bash
# Starts a private Telnet server on a loopback port: socat accepts the connections and hands
# each to inetutils' telnetd, whose /bin/login checks one user (name and password in
# <work>/user and <work>/password, home <work>/home, shell bash) against a private account
# database that a private mount namespace shows in place of the system's (peer_private_accounts).
# usage: start.sh <work folder>      (the port goes to <work>/port as "telnet <port>")
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../common/peer.sh"
work=$1
peer_open_folders "$work"
peer_private_accounts "$work" "$work/home" login

for attempt in $(seq 1 10); do
  port=$(peer_port "$work" telnet)
  pid=$(peer_run_private "$work" /usr/bin/socat \
    "TCP-LISTEN:$port,bind=127.0.0.1,reuseaddr,fork" "EXEC:/usr/sbin/telnetd -h,nofork")
  if peer_wait_ports "$pid" "$port"; then
    echo "$pid" > "$work/socat.pid"
    echo "telnet $port" > "$work/port"
    exit 0
  fi
  kill -KILL "$pid" 2>/dev/null
done
cat "$work/start.log" >&2
exit 1
