#!/bin/bash
# Starts a private MariaDB server that listens on a Unix socket only (no TCP port).
# usage: start.sh <work folder> <template folder>
# The system tables are made once in <template folder> (shared by every test, guarded by a
# lock) and copied into <work folder>/data. Writes the error log and the socket
# (<work folder>/mysqld.sock) there, the server's process id in <work folder>/server.pid and
# the line "mysql <socket>" in <work folder>/socket; ends once the server answers.
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../common/peer.sh"
work=$1
template=$2
mkdir -p "$work" "$(dirname "$template")"
# Durability is of no use to a test database; leaving it off saves seconds.
options=(--no-defaults --user=root --skip-name-resolve --innodb-buffer-pool-size=16M
         --innodb-log-file-size=4M --innodb-doublewrite=0 --innodb-flush-method=nosync
         --innodb-flush-log-at-trx-commit=0)

exec 9>"$template.lock"
flock 9
if [ ! -f "$template/ready" ]; then
  rm -rf "$template"
  if ! mariadb-install-db "${options[@]}" --datadir="$template/data" \
      --auth-root-authentication-method=normal --skip-test-db >"$work/install.log" 2>&1; then
    cat "$work/install.log" >&2
    exit 1
  fi
  touch "$template/ready"
fi
cp -a "$template/data" "$work/data"
flock -u 9
exec 9>&-

socket="$work/mysqld.sock"
mariadbd "${options[@]}" --datadir="$work/data" --socket="$socket" --skip-networking \
  --pid-file="$work/mariadbd.pid" --log-error="$work/error.log" \
  </dev/null >/dev/null 2>&1 &
pid=$!
echo "$pid" >"$work/server.pid"
for _ in $(seq 1 300); do
  if mariadb --no-defaults --socket="$socket" -uroot -e "SELECT 1" >/dev/null 2>&1; then
    echo "mysql $socket" >"$work/socket"
    exit 0
  fi
  peer_alive "$pid" || break
  peer_nap 0.05
done
echo "mariadbd does not answer on $socket" >&2
peer_stop_pid "$work/server.pid" TERM
tail -n 20 "$work/error.log" >&2
exit 1
