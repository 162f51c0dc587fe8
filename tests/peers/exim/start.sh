#!/bin/bash
# Starts a private exim SMTP daemon on a loopback port that greets, accepts mail for
# anyone and keeps it in its queue (never delivers). Spool, logs and pid file live in <work>.
# usage: start.sh <work folder>      (the port goes to <work>/port as "smtp <port>")
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../common/peer.sh"
work=$1
peer_open_folders "$work"
mkdir -p "$work/spool" "$work/log"
chown Debian-exim:Debian-exim "$work/spool" "$work/log"

for attempt in $(seq 1 10); do
  port=$(peer_port "$work" smtp)
  cat > "$work/exim.conf" <<CONF
primary_hostname = peer.orvanta.test
smtp_banner = \$primary_hostname ESMTP Orvanta test mail server
daemon_smtp_ports = $port
local_interfaces = <; 127.0.0.1
spool_directory = $work/spool
log_file_path = $work/log/%slog
pid_file_path = $work/exim.pid
exim_user = Debian-exim
exim_group = Debian-exim
never_users = root
host_lookup =
rfc1413_hosts =
keep_environment =
tls_advertise_hosts =
log_selector = +smtp_connection
acl_smtp_rcpt = acl_rcpt
queue_only = true
begin acl
acl_rcpt:
  accept
begin routers
begin transports
CONF
  chmod 0644 "$work/exim.conf"
  rm -f "$work/exim.pid"
  if /usr/sbin/exim4 -C "$work/exim.conf" -bd >>"$work/start.log" 2>&1; then
    for _ in $(seq 1 100); do [ -s "$work/exim.pid" ] && break; sleep 0.05; done
    if peer_wait_ports "$(cat "$work/exim.pid" 2>/dev/null)" "$port"; then
      echo "smtp $port" > "$work/port"
      exit 0
    fi
  fi
  peer_stop_pid "$work/exim.pid" TERM
done
cat "$work/start.log" "$work/log/paniclog" >&2 2>/dev/null
exit 1
