#!/bin/bash
# Stops the tinyproxy that start.sh started in <work folder> and waits until it is gone.
# usage: stop.sh <work folder>
set -u
work=$1
[ -f "$work/tinyproxy.pid.run" ] || exit 0
pid=$(cat "$work/tinyproxy.pid.run")
kill -TERM "$pid" 2>/dev/null || exit 0
for _ in $(seq 1 100); do
  kill -0 "$pid" 2>/dev/null || exit 0
  sleep 0.05
done
kill -KILL "$pid" 2>/dev/null
exit 0
