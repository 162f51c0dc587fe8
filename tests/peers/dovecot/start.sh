#!/bin/bash
# Starts a private dovecot with POP3 and IMAP4 on loopback ports and one user whose name and
# password are in <work>/user and <work>/password (any bytes but CR, LF and NUL; the password
# is stored base64-encoded). Mail lives in <work>/mail; runtime and state in <work>.
# usage: start.sh <work folder>      (ports go to <work>/port as "pop3 <port>" and "imap <port>")
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../common/peer.sh"
work=$1
peer_open_folders "$work"
user=$(cat "$work/user")
mkdir -p "$work/run" "$work/state" "$work/mail/$user/Maildir/"{cur,new,tmp}
chown -R 65534:65534 "$work/mail"
printf '%s:{PLAIN.b64}%s:65534:65534::%s::\n' "$user" "$(base64 -w0 < "$work/password")" \
  "$work/mail/$user" > "$work/users"
chown root:dovecot "$work/users"
chmod 0640 "$work/users"

for attempt in $(seq 1 10); do
  pop3=$(peer_port "$work" pop3)
  imap=$(peer_port "$work" imap)
  [ "$pop3" = "$imap" ] && continue
  cat > "$work/dovecot.conf" <<CONF
base_dir = $work/run
state_dir = $work/state
log_path = $work/dovecot.log
protocols = pop3 imap
listen = 127.0.0.1
ssl = no
disable_plaintext_auth = no
auth_mechanisms = plain login
auth_failure_delay = 0
first_valid_uid = 1
mail_location = maildir:~/Maildir
pop3_uidl_format = %08Xu%08Xv
passdb {
  driver = passwd-file
  args = $work/users
}
userdb {
  driver = passwd-file
  args = $work/users
}
service imap-login {
  inet_listener imap {
    address = 127.0.0.1
    port = $imap
  }
  inet_listener imaps {
    port = 0
  }
}
service pop3-login {
  inet_listener pop3 {
    address = 127.0.0.1
    port = $pop3
  }
  inet_listener pop3s {
    port = 0
  }
}
service submission-login {
  inet_listener submission {
    port = 0
  }
}
service lmtp {
  unix_listener lmtp {
    mode = 0600
  }
}
CONF
  # dovecot forks into the background once its listeners are bound; the master's pid is in
  # <work>/run/master.pid.
  if /usr/sbin/dovecot -c "$work/dovecot.conf" >>"$work/start.log" 2>&1 &&
     peer_wait_ports "$(cat "$work/run/master.pid" 2>/dev/null)" "$pop3" "$imap"; then
    # Until its auth process answers, dovecot greets with "Waiting for authentication".
    for _ in $(seq 1 100); do
      case $(peer_greeting "$imap") in *ready*) break ;; esac
      peer_nap 0.05
    done
    printf 'pop3 %s\nimap %s\n' "$pop3" "$imap" > "$work/port"
    exit 0
  fi
  peer_stop_pid "$work/run/master.pid" TERM
done
cat "$work/start.log" >&2
exit 1
