#!/bin/bash
# Stops the slapd that start.sh started in <work folder> and waits until it is gone.
# usage: stop.sh <work folder>
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../common/peer.sh"
peer_stop_pid "$1/slapd.pid.run" TERM
exit 0
