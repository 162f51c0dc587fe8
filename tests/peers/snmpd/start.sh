#!/bin/bash
# Starts a private SNMP agent (Debian's snmpd) on a loopback UDP port with a configuration of
# its own: a read-only and a read-write community for 127.0.0.1, and a pass script serving
# .1.3.6.1.4.1.55555.1.0 as the octets "abc", zero, "def", and .1.3.6.1.4.1.55555.2.<n>.0 as
# the value a test writes to <work>/values/<n>: a type line (integer, octet, ipaddress,
# counter, gauge ...) and a value line; no file, no variable. A SET of
# .1.3.6.1.4.1.55555.3.<n>.0 is accepted and recorded as a line "<oid> <type> <value>" in
# <work>/sets. State files stay in the work folder.
# usage: start.sh <work folder> <read-only community> <read-write community> [<port>]
#        (the port goes to <work>/port as "snmp <port>"; a free one unless given)
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../common/peer.sh"
work=$1 readonly=$2 readwrite=$3 fixedport=${4:-}
peer_open_folders "$work"
mkdir -p "$work/state" "$work/values"

cat > "$work/pass.sh" <<'PASS'
#!/bin/sh
# snmpd asks "-g OID" for a get, "-n OID" for a get-next; silence means no such variable.
if [ "$1" = "-g" ] && [ "$2" = ".1.3.6.1.4.1.55555.1.0" ]; then
  echo .1.3.6.1.4.1.55555.1.0
  echo octet
  echo "61 62 63 00 64 65 66"
fi
exit 0
PASS
chmod 0755 "$work/pass.sh"

# The test's values and sets go through plain pass scripts, run once for each request and
# waited for. A persistent script is checked with a PING before each request, which it must
# answer at once; on a loaded machine a script just started answered late, and snmpd dropped
# it and refused the request (noSuchName) without handing it on.
# snmpd keeps the answer of the last command it ran for 30 s and runs a script again only for
# another command (sets are always run): the test's SetValue therefore asks for
# .1.3.6.1.4.1.55555.1.0 after writing a value.
cat > "$work/values.sh" <<VALUES
#!/bin/sh
[ "\$1" = "-g" ] || exit 0
n=\${2#.1.3.6.1.4.1.55555.2.}
n=\${n%.0}
case "\$n" in
  ''|*[!0-9]*) exit 0 ;;
esac
file="$work/values/\$n"
if [ -f "\$file" ] && { read -r type; read -r value; } < "\$file"; then
  echo "\$2"
  echo "\$type"
  echo "\$value"
fi
exit 0
VALUES
chmod 0755 "$work/values.sh"

cat > "$work/sets.sh" <<SETS
#!/bin/sh
case "\$1" in
  # snmpd sets only a variable that a get finds.
  -g) printf '%s\ninteger\n0\n' "\$2" ;;
  # "-s <oid> <type> <value>": recorded as a persistent script would get it, a text in quotes.
  -s)
    quote=
    [ "\$3" = string ] && quote='"'
    echo "\$2 \$3 \$quote\$4\$quote" >> "$work/sets" ;;
esac
exit 0
SETS
chmod 0755 "$work/sets.sh"

cat > "$work/snmpd.conf" <<CONF
rocommunity $readonly 127.0.0.1
rwcommunity $readwrite 127.0.0.1
pass .1.3.6.1.4.1.55555.1 /bin/sh $work/pass.sh
pass .1.3.6.1.4.1.55555.2 /bin/sh $work/values.sh
pass .1.3.6.1.4.1.55555.3 /bin/sh $work/sets.sh
CONF

# snmpd answers over UDP only: ask it for sysUpTime.0 until it does.
snmp_answers() {
  snmpget -v 1 -c "$readonly" -t 0.2 -r 0 -Lf /dev/null "127.0.0.1:$1" \
    .1.3.6.1.2.1.1.3.0 >/dev/null 2>&1
}

for attempt in $(seq 1 10); do
  port=${fixedport:-$(peer_port "$work" snmp)}
  SNMP_PERSISTENT_DIR="$work/state" MIBS= setsid /usr/sbin/snmpd -f -Lo -C \
    -c "$work/snmpd.conf" "udp:127.0.0.1:$port" </dev/null >>"$work/start.log" 2>&1 &
  pid=$!
  for _ in $(seq 1 100); do
    if snmp_answers "$port"; then
      # Two starts at once may choose one port: the answer counts only from our own agent.
      peer_port_is_ours "$pid" "$port" udp || break
      echo "$pid" > "$work/snmpd.pid"
      echo "snmp $port" > "$work/port"
      exit 0
    fi
    peer_alive "$pid" || break
    peer_nap 0.05
  done
  kill -KILL "$pid" 2>/dev/null
  rm -f "$work/port"
done
cat "$work/start.log" >&2
exit 1
