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
peer_start_serial_device "$work" phone "$here/phone.py" \
  "$work/phone" "$work/received.log" "$work/ready" "$@" || exit 1
exit 0
