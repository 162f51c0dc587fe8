#!/bin/bash
# Stops the OpenSSH server that start.sh started in <work folder> (the listener and every
# session it started) and waits until the listener is gone.
# usage: stop.sh <work folder>
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../common/peer.sh"
pidfile=$1/sshd.leader
# The listener leads its own session (setsid): its sessions' processes end with it.
if [ -f "$pidfile" ]; then kill -TERM -- "-$(cat "$pidfile")" 2>/dev/null; fi
peer_stop_pid "$pidfile" TERM
exit 0
