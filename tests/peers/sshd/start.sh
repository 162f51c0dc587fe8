#!/bin/bash
# Starts a private OpenSSH server on a loopback port: host keys (made once a run, below)
# copied into the work folder, its own sshd_config there, and one user (name and password in
# <work>/user and <work>/password, home <work>/home, shell bash) in a private account database
# that a private mount namespace shows in place of the system's (peer_private_accounts). Any
# further arguments are extra sshd_config lines, one an argument, which win over the defaults
# (a Match block among them goes to the end). The package's own service and configuration
# are never used.
# usage: start.sh <work folder> [config line]...      (the port goes to <work>/port as "ssh <port>")
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../common/peer.sh"
work=$1; shift
peer_open_folders "$work"
peer_private_accounts "$work" "$work/home" sshd

# The DSA key serves the configs that select "HostKeyAlgorithms ssh-dss"; sshd offers it for
# no other.
key_types=(ed25519 ecdsa rsa dsa)
# Making the keys costs half a processor second (the RSA one most), and few servers need keys
# of their own (<work>/own-host-keys says so): the others get copies of keys made once into
# the build's peer cache (<work>/cache names it), made in a folder of their own and renamed
# into place whole, so that servers starting at once never see half a set.
# Makes the keys of every type missing from <folder>.
make_host_keys() {
  local type key
  for type in "${key_types[@]}"; do
    key="$1/ssh_host_${type}_key"
    [ -f "$key" ] || ssh-keygen -q -t "$type" -N '' -C "orvanta test host" -f "$key" || return 1
  done
}
if [ -f "$work/own-host-keys" ] || [ ! -f "$work/cache" ]; then
  make_host_keys "$work" || exit 1
else
  cache=$(cat "$work/cache")
  keys="$cache/sshd-host-keys"
  if [ ! -d "$keys" ]; then
    mkdir -p "$cache" || exit 1
    fresh=$(mktemp -d "$keys.XXXXXX") || exit 1
    make_host_keys "$fresh" || { rm -rf "$fresh"; exit 1; }
    chmod 0755 "$fresh"
    # Another server that got there first keeps its set.
    mv -T "$fresh" "$keys" 2>/dev/null || rm -rf "$fresh"
  fi
  for type in "${key_types[@]}"; do
    key="$work/ssh_host_${type}_key"
    [ -f "$key" ] || cp -p "$keys/ssh_host_${type}_key" "$keys/ssh_host_${type}_key.pub" "$work/" ||
      exit 1
  done
fi
# sshd's privilege separation needs this empty folder, owned by root.
mkdir -p /run/sshd
chmod 0755 /run/sshd

# The extra lines come first: sshd keeps the first value it reads for a keyword. A "Match"
# line and every line after it close the file instead: a Match block holds all that follows.
write_config() {
  local port=$1 line matched=0; shift
  : > "$work/sshd_config"
  : > "$work/sshd_config.match"
  for line in "$@"; do
    case "$line" in Match\ *) matched=1 ;; esac
    if [ $matched = 1 ]; then
      echo "$line" >> "$work/sshd_config.match"
    else
      echo "$line" >> "$work/sshd_config"
    fi
  done
  cat >> "$work/sshd_config" <<CONFIG
Port $port
ListenAddress 127.0.0.1
HostKey $work/ssh_host_ed25519_key
HostKey $work/ssh_host_ecdsa_key
HostKey $work/ssh_host_rsa_key
HostKey $work/ssh_host_dsa_key
PidFile $work/sshd.pid
UsePAM yes
PasswordAuthentication yes
KbdInteractiveAuthentication no
PubkeyAuthentication yes
AuthorizedKeysFile $work/authorized_keys
PermitRootLogin no
AllowUsers $(cat "$work/user")
StrictModes no
PrintMotd no
X11Forwarding no
AllowTcpForwarding no
LogLevel VERBOSE
CONFIG
  cat "$work/sshd_config.match" >> "$work/sshd_config"
}

for attempt in $(seq 1 10); do
  port=$(peer_port "$work" ssh)
  write_config "$port" "$@"
  /usr/sbin/sshd -t -f "$work/sshd_config" >>"$work/start.log" 2>&1 || { cat "$work/start.log" >&2; exit 1; }
  pid=$(peer_run_private "$work" /usr/sbin/sshd -D -e -f "$work/sshd_config")
  if peer_wait_ports "$pid" "$port"; then
    echo "$pid" > "$work/sshd.leader"
    echo "ssh $port" > "$work/port"
    exit 0
  fi
  kill -KILL "$pid" 2>/dev/null
done
cat "$work/start.log" >&2
exit 1
