#!/bin/bash
# Stops the device simulator and its socat pair that start.sh started in <work folder>.
# usage: stop.sh <work folder>
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../common/peer.sh"
peer_stop_pid "$1/device.pid" TERM
peer_stop_pid "$1/socat.pid" TERM
exit 0
