#!/bin/bash
# Starts a private exim SMTP daemon that greets and accepts mail for anyone. By default it
# listens on a free loopback port and keeps the mail in its queue (never delivers); with
# --maildir it delivers every message to the Maildir <work>/Maildir instead; with --port it
# listens on that port; with --netns it runs inside that named network namespace and listens
# on every address there; --refuse-rcpt refuses that recipient (repeatable) and
# --refuse-null-sender an empty MAIL FROM; --maildir-at delivers into that existing Maildir
# (another peer's mailbox), which it opens to its group. Spool, logs and pid file live in <work>.
# usage: start.sh <work folder> [--maildir | --maildir-at <folder>] [--port <port>] [--netns <name>]
#        [--refuse-rcpt <address>]... [--refuse-null-sender]
#        (the port goes to <work>/port as "smtp <port>")
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../common/peer.sh"
work=$1; shift
maildir=0; maildir_at=""; fixed_port=""; netns=""; refused=""; null_sender=0
while [ $# -gt 0 ]; do
  case $1 in
    --maildir) maildir=1; shift ;;
    --maildir-at) maildir=1; maildir_at=$2; shift 2 ;;
    --port) fixed_port=$2; shift 2 ;;
    --netns) netns=$2; shift 2 ;;
    --refuse-rcpt) refused="${refused:+$refused : }$2"; shift 2 ;;
    --refuse-null-sender) null_sender=1; shift ;;
    *) echo "start.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
peer_open_folders "$work"
mkdir -p "$work/spool" "$work/log" "$work/Maildir"
chown Debian-exim:Debian-exim "$work/spool" "$work/log" "$work/Maildir"

# Runs a command in the peer's network namespace (or here without one).
in_netns() {
  if [ -n "$netns" ]; then ip netns exec "$netns" "$@"; else "$@"; fi
}

interfaces="<; 127.0.0.1"
[ -n "$netns" ] && interfaces="<; 0.0.0.0"
maildir_dir="$work/Maildir"
if [ -n "$maildir_at" ]; then
  # With -C exim gives up root, so it delivers as its own user: the folders it writes let its
  # group in, and their owner (the other peer's mail user) keeps them and may move and remove
  # the mails. The Maildir's own folder stays as it is (the reader keeps its indexes there).
  maildir_dir=$maildir_at
  chgrp Debian-exim "$maildir_at/tmp" "$maildir_at/new"
  chmod g+rwx "$maildir_at/tmp" "$maildir_at/new"
fi
if [ $maildir = 1 ]; then
  delivery="queue_only = false"
  routes="maildir:
  driver = accept
  transport = maildir_delivery
begin transports
maildir_delivery:
  driver = appendfile
  directory = $maildir_dir
  maildir_format
  create_directory
  user = Debian-exim
  group = Debian-exim
  mode = 0644"
else
  delivery="queue_only = true"
  routes="begin transports"
fi

rcpt_acl="  accept"
[ -n "$refused" ] && rcpt_acl="  deny recipients = $refused
  accept"
mail_acl="  accept"
[ $null_sender = 1 ] && mail_acl="  deny senders = :
  accept"

for attempt in $(seq 1 10); do
  if [ -n "$fixed_port" ]; then port=$fixed_port; else port=$(peer_port "$work" smtp); fi
  cat > "$work/exim.conf" <<CONF
primary_hostname = peer.orvanta.test
smtp_banner = \$primary_hostname ESMTP Orvanta test mail server
daemon_smtp_ports = $port
local_interfaces = $interfaces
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
acl_smtp_mail = acl_mail
acl_smtp_rcpt = acl_rcpt
$delivery
begin acl
acl_mail:
$mail_acl
acl_rcpt:
$rcpt_acl
begin routers
$routes
CONF
  chmod 0644 "$work/exim.conf"
  rm -f "$work/exim.pid"
  if in_netns /usr/sbin/exim4 -C "$work/exim.conf" -bd >>"$work/start.log" 2>&1; then
    for _ in $(seq 1 100); do [ -s "$work/exim.pid" ] && break; peer_nap 0.05; done
    if in_netns bash -c '. "$1"; peer_wait_ports "$2" "$3"' peer "$here/../common/peer.sh" \
        "$(cat "$work/exim.pid" 2>/dev/null)" "$port"; then
      echo "smtp $port" > "$work/port"
      exit 0
    fi
  fi
  peer_stop_pid "$work/exim.pid" TERM
  # A port the caller chose is not tried again.
  [ -n "$fixed_port" ] && break
done
cat "$work/start.log" "$work/log/paniclog" >&2 2>/dev/null
exit 1
