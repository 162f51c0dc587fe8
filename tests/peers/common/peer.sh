#!/bin/bash
# Shared functions of the peer start and stop scripts (sourced, not run).
# A peer keeps everything in its own work folder: configuration, pid file, logs and the
# file "port" (one "<name> <port>" line per listening port; a server that listens on socket
# files only records "<name> <path>" lines in the file "socket" instead). A second start in
# the same folder takes the ports recorded there, so a stopped server comes back where it was.

# The polls below use the shell's own commands: a process started costs milliseconds of
# processor time (more on a virtual machine), and a start script that polls every 20 ms with
# "sleep" and a subshell spent more on that than its server did on starting.

# Waits <seconds> (a fraction) without starting a process: a read with a time-out on a pipe
# that nobody writes to.
peer_nap() {
  [ -n "${peer_nap_fd:-}" ] || exec {peer_nap_fd}<> <(:)
  read -r -t "$1" -u "$peer_nap_fd" _ || true
}

# A port number that nothing answers on at the moment, below the kernel's ephemeral range:
# a port from that range can be taken by another test's outgoing connection before the server
# binds it, or before a stopped server comes back on it.
peer_random_port() {
  local port low _
  read -r low _ < /proc/sys/net/ipv4/ip_local_port_range 2>/dev/null
  [[ "$low" =~ ^[0-9]+$ ]] && [ "$low" -gt 12000 ] || low=32768
  while :; do
    port=$(( 10000 + (RANDOM * 32768 + RANDOM) % (low - 10000) ))
    peer_port_answers "$port" || { echo "$port"; return; }
  done
}

# True when something accepts a TCP connection on 127.0.0.1:<port>.
peer_port_answers() {
  { true <>"/dev/tcp/127.0.0.1/$1"; } 2>/dev/null
}

# The recorded port named <name> in <work>, or a fresh random one.
peer_port() {
  local work=$1 name=$2 key port
  if [ -f "$work/port" ]; then
    while read -r key port; do
      if [ "$key" = "$name" ] && [ -n "$port" ]; then echo "$port"; return; fi
    done < "$work/port"
  fi
  peer_random_port
}

# Waits up to 10 s until every given port answers; fails early when the process <pid> ended
# (an empty pid skips that check). A port is free when it is chosen, not when the server binds
# it: two starts at once can choose the same one, and the loser's port then answers from the
# winner. So a port counts only when <pid> or a process under it listens there; any other
# listener fails the wait at once, and the caller starts again on another port.
peer_wait_ports() {
  local pid=$1; shift
  local port ok i
  for ((i = 0; i < 500; i++)); do
    ok=1
    for port in "$@"; do peer_port_answers "$port" || { ok=0; break; }; done
    if [ $ok = 1 ]; then
      [ -z "$pid" ] && return 0
      for port in "$@"; do peer_port_is_ours "$pid" "$port" || return 1; done
      return 0
    fi
    if [ -n "$pid" ] && ! peer_alive "$pid"; then return 1; fi
    peer_nap 0.02
  done
  return 1
}

# True when a process listening on 127.0.0.1:<port> (TCP, or UDP when the third argument is
# "udp") is <pid> or runs under it.
peer_port_is_ours() {
  local pid=$1 port=$2 kind=-ltnp owner p stat
  [ "${3:-tcp}" = udp ] && kind=-lunp
  for owner in $(ss -H "$kind" "( sport = :$port )" 2>/dev/null | grep -o 'pid=[0-9]*'); do
    p=${owner#pid=}
    while [ -n "$p" ] && [ "$p" -gt 1 ]; do
      [ "$p" = "$pid" ] && return 0
      { read -r stat < "/proc/$p/stat"; } 2>/dev/null || break
      # The parent follows the state, after the command name.
      read -r _ p _ <<< "${stat##*) }"
    done
  done
  return 1
}

# True while process <pid> runs (a zombie waiting for its reaper counts as gone).
peer_alive() {
  local stat state
  { read -r stat < "/proc/$1/stat"; } 2>/dev/null || return 1
  # The state follows the command name, which may hold spaces and parentheses.
  stat=${stat##*) }
  state=${stat%% *}
  [ -n "$state" ] && [ "$state" != Z ]
}

# Sends <signal> to the pid in <pid file> and waits up to 5 s until it is gone (then KILL).
peer_stop_pid() {
  local pidfile=$1 signal=${2:-TERM} pid i
  [ -f "$pidfile" ] || return 0
  read -r pid < "$pidfile"
  rm -f "$pidfile"
  [ -n "$pid" ] || return 0
  kill "-$signal" "$pid" 2>/dev/null || return 0
  for ((i = 0; i < 250; i++)); do
    peer_alive "$pid" || return 0
    peer_nap 0.02
  done
  kill -KILL "$pid" 2>/dev/null
  return 0
}

# The servers drop to other users, who must reach the work folder inside the test's private
# temporary folder.
peer_open_folders() {
  local work=$1
  mkdir -p "$work"
  chmod 0755 "$work" "$(dirname "$work")"
}

# Prepares a private account database in <work>/etc: copies of /etc/passwd and /etc/shadow
# with one more user (name in <work>/user, password in <work>/password, home <home>, shell
# /bin/bash), and a PAM folder <work>/etc/pam.d whose services check passwords with pam_unix.
# peer_run_private shows them to a server in place of the system's files.
# usage: peer_private_accounts <work> <home> <pam service>...
peer_private_accounts() {
  local work=$1 home=$2; shift 2
  local user password hash uid=60001 service
  user=$(cat "$work/user")
  password=$(cat "$work/password")
  while getent passwd "$uid" >/dev/null; do uid=$((uid + 1)); done
  hash=$(printf '%s' "$password" | openssl passwd -6 -stdin)
  mkdir -p "$work/etc/pam.d" "$home"
  chown "$uid:65534" "$home"
  chmod 0755 "$home"
  grep -v "^$user:" /etc/passwd > "$work/etc/passwd"
  echo "$user:x:$uid:65534:Orvanta test user:$home:/bin/bash" >> "$work/etc/passwd"
  grep -v "^$user:" /etc/shadow > "$work/etc/shadow"
  echo "$user:$hash:19000:0:99999:7:::" >> "$work/etc/shadow"
  chmod 0644 "$work/etc/passwd"
  chmod 0600 "$work/etc/shadow"
  for service in "$@"; do
    cat > "$work/etc/pam.d/$service" <<PAM
auth required pam_unix.so nodelay
account required pam_unix.so
session required pam_permit.so
password required pam_deny.so
PAM
  done
}

# Runs a server in the background in a private mount namespace that sees <work>/etc's
# passwd, shadow and pam.d in place of the system's; prints its pid. Output goes to
# <work>/start.log.
# The namespace covers /etc as a whole, never the three files one by one: a mount on a file
# is taken away in every namespace as soon as the host replaces that file by a rename (the
# kernel unmounts a mount point deleted or renamed over elsewhere), and useradd, passwd or a
# package's install all replace /etc/passwd and /etc/shadow that way. A server that had run
# for a while then saw the system's accounts and answered "Invalid user". So /etc becomes
# <work>/etc.view: a link to each entry of the host's /etc (reached through <work>/etc.host,
# the host's /etc mounted there whole; the host's own links copied as they are), with the
# private passwd, shadow and pam.d in place of the host's. A folder is never renamed over.
# usage: peer_run_private <work> <program> <argument>...
peer_run_private() {
  local work=$1 entry name
  local -a entries=() links=()
  shift
  rm -rf "$work/etc.view"
  mkdir -p "$work/etc.view" "$work/etc.host"
  for entry in /etc/* /etc/.[!.]*; do
    [ -e "$entry" ] || [ -L "$entry" ] || continue
    name=${entry##*/}
    case "$name" in passwd | shadow | pam.d) continue ;; esac
    if [ -L "$entry" ]; then links+=("$entry"); else entries+=("$work/etc.host/$name"); fi
  done
  entries+=("$work/etc/passwd" "$work/etc/shadow" "$work/etc/pam.d")
  ln -s -t "$work/etc.view" "${entries[@]}" || return 1
  if [ "${#links[@]}" -gt 0 ]; then cp -P -t "$work/etc.view" "${links[@]}" || return 1; fi
  setsid unshare --mount --propagation private /bin/sh -c '
    work=$1; shift
    mount --rbind /etc "$work/etc.host" &&
    mount --bind "$work/etc.view" /etc &&
    exec "$@"' peer "$work" "$@" </dev/null >>"$work/start.log" 2>&1 &
  echo $!
}

# The first line a server on 127.0.0.1:<port> sends (empty after 2 s of silence).
peer_greeting() {
  timeout 2 bash -c 'exec 3<>"/dev/tcp/127.0.0.1/$1" && IFS= read -r line <&3 && echo "$line"' \
    peer "$1" 2>/dev/null
}

# Starts a simulated serial device behind a socat pseudo-terminal pair: the server's side of
# the pair is <work>/com1, the device (the python script, run with the arguments given) reads
# the other end, <work>/<name>, and writes <work>/ready once it listens. Pid files
# <work>/socat.pid and <work>/<name>.pid, logs <work>/socat.log and <work>/<name>.log. On
# success records "com1 <path>" in <work>/socket; on failure shows the log, stops what it
# started and fails.
# usage: peer_start_serial_device <work> <name> <script> <argument>...
peer_start_serial_device() {
  local work=$1 name=$2 script=$3 i; shift 3
  rm -f "$work/com1" "$work/$name" "$work/ready" "$work/socket"
  setsid socat pty,raw,echo=0,link="$work/com1" pty,raw,echo=0,link="$work/$name" \
    >>"$work/socat.log" 2>&1 < /dev/null &
  echo $! > "$work/socat.pid"
  for ((i = 0; i < 100; i++)); do
    [ -e "$work/com1" ] && [ -e "$work/$name" ] && break
    peer_nap 0.05
  done
  if ! [ -e "$work/$name" ]; then
    cat "$work/socat.log" >&2
    peer_stop_pid "$work/socat.pid" TERM
    return 1
  fi
  setsid /usr/bin/python3 "$script" "$@" >>"$work/$name.log" 2>&1 < /dev/null &
  echo $! > "$work/$name.pid"
  for ((i = 0; i < 100; i++)); do [ -e "$work/ready" ] && break; peer_nap 0.05; done
  if ! [ -e "$work/ready" ]; then
    cat "$work/$name.log" >&2
    peer_stop_pid "$work/$name.pid" TERM
    peer_stop_pid "$work/socat.pid" TERM
    return 1
  fi
  echo "com1 $work/com1" > "$work/socket"
}
