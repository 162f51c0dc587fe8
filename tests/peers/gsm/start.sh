#!/bin/bash
# Starts a GSM phone simulator (phone.py) behind a socat pseudo-terminal pair: the server's
# side of the pair is <work>/com1 (recorded in <work>/socket as "com1 <path>"), the phone reads
# the other end. The phone's log of what it received is <work>/received.log.
# usage: start.sh <work folder> [--pin <pin>] [--cms-error <n>] [--silent]
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../common/peer.sh"
work=$1; shift
peer_open_folders "$work"
rm -f "$work/com1" "$work/phone" "$work/ready" "$work/socket"
setsid socat pty,raw,echo=0,link="$work/com1" pty,raw,echo=0,link="$work/phone" \
  >>"$work/socat.log" 2>&1 < /dev/null &
echo $! > "$work/socat.pid"
for _ in $(seq 1 100); do [ -e "$work/com1" ] && [ -e "$work/phone" ] && break; sleep 0.05; done
if ! [ -e "$work/phone" ]; then
  cat "$work/socat.log" >&2
  peer_stop_pid "$work/socat.pid" TERM
  exit 1
fi
setsid /usr/bin/python3 "$here/phone.py" "$work/phone" "$work/received.log" "$work/ready" "$@" \
  >>"$work/phone.log" 2>&1 < /dev/null &
echo $! > "$work/phone.pid"
for _ in $(seq 1 100); do [ -e "$work/ready" ] && break; sleep 0.05; done
if ! [ -e "$work/ready" ]; then
  cat "$work/phone.log" >&2
  peer_stop_pid "$work/phone.pid" TERM
  peer_stop_pid "$work/socat.pid" TERM
  exit 1
fi
echo "com1 $work/com1" > "$work/socket"
exit 0
