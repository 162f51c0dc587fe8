#!/bin/bash
# Starts a private vsftpd on a loopback port: anonymous log-in (read-only, folder
# <work>/anon) and one user whose name and password are in <work>/user and <work>/password
# (home folder <work>/home). The user lives in a private account database that a private
# mount namespace shows to vsftpd (peer_private_accounts); the system's files never change.
# Active (PORT) and passive transfers both work on loopback. With "writable" the user may
# also store files (anonymous log-in stays read-only).
# usage: start.sh <work folder> [writable]   (the port goes to <work>/port as "ftp <port>")
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../common/peer.sh"
work=$1
write=NO
if [ "${2:-}" = writable ]; then write=YES; fi
peer_open_folders "$work"
mkdir -p "$work/anon" "$work/empty"
chmod 0755 "$work/anon" "$work/empty"
peer_private_accounts "$work" "$work/home" orvanta-peer-ftp
[ -f "$work/anon/welcome.txt" ] || echo "anonymous file" > "$work/anon/welcome.txt"
[ -f "$work/home/user.txt" ] || echo "user file" > "$work/home/user.txt"

for attempt in $(seq 1 10); do
  port=$(peer_port "$work" ftp)
  cat > "$work/vsftpd.conf" <<CONF
listen=YES
listen_ipv6=NO
listen_address=127.0.0.1
listen_port=$port
background=NO
ftpd_banner=Orvanta test FTP server ready
anonymous_enable=YES
no_anon_password=YES
anon_root=$work/anon
local_enable=YES
chroot_local_user=YES
allow_writeable_chroot=YES
write_enable=$write
anon_upload_enable=NO
pam_service_name=orvanta-peer-ftp
secure_chroot_dir=$work/empty
port_enable=YES
connect_from_port_20=NO
pasv_enable=YES
seccomp_sandbox=NO
isolate=NO
isolate_network=NO
xferlog_enable=YES
vsftpd_log_file=$work/vsftpd.log
log_ftp_protocol=YES
CONF
  pid=$(peer_run_private "$work" /usr/sbin/vsftpd "$work/vsftpd.conf")
  if peer_wait_ports "$pid" "$port"; then
    echo "$pid" > "$work/vsftpd.pid"
    echo "ftp $port" > "$work/port"
    exit 0
  fi
  kill -KILL "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
done
cat "$work/start.log" >&2
exit 1
