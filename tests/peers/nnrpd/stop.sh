#!/bin/bash
# Stops the news server that start.sh started in <work folder> (the listener and every reader
# process it forked) and waits until the listener is gone.
# usage: stop.sh <work folder>
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../common/peer.sh"
pidfile=$1/nnrpd.leader
# The listener leads its own session (setsid): its readers end with it.
if [ -f "$pidfile" ]; then kill -TERM -- "-$(cat "$pidfile")" 2>/dev/null; fi
peer_stop_pid "$pidfile" TERM
exit 0
