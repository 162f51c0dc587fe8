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
peer_start_serial_device "$work" device "$here/device.py" \
  "$work/device" "$work/reply" "$work/ready" || exit 1
exit 0
