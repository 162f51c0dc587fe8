#!/bin/bash
# Starts a temperature device simulator (device.py) behind a socat pseudo-terminal pair: the
# server's side of the pair is <work>/com1 (recorded in <work>/socket as "com1 <path>"), the
# device reads the other end. What the device answers is the file <work>/reply (none: it
# stays silent).
# usage: start.sh <work folder>
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../common/peer.sh"
work=$1; shift
peer_open_folders "$work"
rm -f "$work/com1" "$work/device" "$work/ready" "$work/socket"
setsid socat pty,raw,echo=0,link="$work/com1" pty,raw,echo=0,link="$work/device" \
  >>"$work/socat.log" 2>&1 < /dev/null &
echo $! > "$work/socat.pid"
for _ in $(seq 1 100); do [ -e "$work/com1" ] && [ -e "$work/device" ] && break; sleep 0.05; done
if ! [ -e "$work/device" ]; then
  cat "$work/socat.log" >&2
  peer_stop_pid "$work/socat.pid" TERM
  exit 1
fi
setsid /usr/bin/python3 "$here/device.py" "$work/device" "$work/reply" "$work/ready" \
  >>"$work/device.log" 2>&1 < /dev/null &
echo $! > "$work/device.pid"
for _ in $(seq 1 100); do [ -e "$work/ready" ] && break; sleep 0.05; done
if ! [ -e "$work/ready" ]; then
  cat "$work/device.log" >&2
  peer_stop_pid "$work/device.pid" TERM
  peer_stop_pid "$work/socat.pid" TERM
  exit 1
fi
echo "com1 $work/com1" > "$work/socket"
exit 0
