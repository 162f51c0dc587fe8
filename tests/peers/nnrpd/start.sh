#!/bin/bash
# Starts a private news server on a loopback port: inn2's nnrpd as a standalone daemon over a
# news tree of its own in the work folder (an inn.conf named by INNCONF whose paths all lie
# there, a readers.conf that lets 127.0.0.1 read and post, empty active and newsgroups files,
# the tradindexed overview set up with tdx-util). No innd runs; the package's own
# configuration and spool are never used.
# usage: start.sh <work folder>      (the port goes to <work>/port as "nntp <port>")
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../common/peer.sh"
work=$1
news=/usr/lib/news
peer_open_folders "$work"
tree="$work/news"
mkdir -p "$tree/db" "$tree/etc" "$tree/run" "$tree/log" "$tree/spool" "$tree/overview" \
  "$tree/tmp" "$tree/http"
: > "$tree/db/active"
: > "$tree/db/newsgroups"
: > "$tree/db/active.times"
# nnrpdloadlimit 0: a busy test machine must not make it turn readers away.
cat > "$tree/etc/inn.conf" <<CONF
domain: localdomain
pathhost: orvanta.test
server: 127.0.0.1
mta: "/usr/sbin/sendmail -oi -oem %s"
hismethod: hisv6
ovmethod: tradindexed
nnrpdloadlimit: 0
runasuser: news
runasgroup: news
pathnews: $news
pathbin: $news/bin
pathcontrol: $news/bin/control
pathfilter: $news/bin/filter
pathdb: $tree/db
pathetc: $tree/etc
pathrun: $tree/run
pathlog: $tree/log
pathspool: $tree/spool
pathoverview: $tree/overview
pathtmp: $tree/tmp
pathhttp: $tree/http
CONF
cat > "$tree/etc/readers.conf" <<CONF
auth "local" {
    hosts: "127.0.0.1"
    default: "<local>"
}
access "local" {
    users: "<local>"
    newsgroups: "*"
    access: RP
}
CONF
cat > "$tree/etc/storage.conf" <<CONF
method tradspool {
    newsgroups: *
    class: 0
}
CONF
chown -R news:news "$tree"
export INNCONF="$tree/etc/inn.conf"
# The overview's group index, which innd would otherwise make.
[ -f "$tree/overview/group.index" ] ||
  setpriv --reuid=news --regid=news --init-groups "$news/bin/tdx-util" -F \
    >>"$work/start.log" 2>&1 || { cat "$work/start.log" >&2; exit 1; }

for attempt in $(seq 1 10); do
  port=$(peer_port "$work" nntp)
  setsid "$news/bin/nnrpd" -D -f -b 127.0.0.1 -p "$port" </dev/null >>"$work/start.log" 2>&1 &
  pid=$!
  if peer_wait_ports "$pid" "$port"; then
    echo "$pid" > "$work/nnrpd.leader"
    echo "nntp $port" > "$work/port"
    exit 0
  fi
  kill -KILL "$pid" 2>/dev/null
done
cat "$work/start.log" >&2
exit 1
