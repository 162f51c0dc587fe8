#!/bin/bash
# Starts a private slapd on a loopback port with a private cn=config (made with slapadd -n0)
# and one mdb database, dc=example,dc=test. Two users: the one whose name and password are in
# <work>/user and <work>/password, with the password stored in clear so that slapd itself can
# check the SASL password mechanisms (SCRAM, DIGEST-MD5), and "hashed" with the same password
# stored {SSHA}-hashed (no SASL password mechanism can check that). SASL identities map to
# uid=<name>,ou=people,dc=example,dc=test; the realm is example.test. slapd logs its
# operations (loglevel stats) to <work>/slapd.log.
# usage: start.sh <work folder>      (the port goes to <work>/port as "ldap <port>")
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../common/peer.sh"
work=$1
user=$(cat "$work/user")
password=$(cat "$work/password")

if [ ! -d "$work/slapd.d" ]; then
  mkdir -p "$work/slapd.d" "$work/data"
  cat > "$work/config.ldif" <<LDIF
dn: cn=config
objectClass: olcGlobal
cn: config
olcPidFile: $work/slapd.pid
olcArgsFile: $work/slapd.args
olcSaslRealm: example.test
olcAuthzRegexp: {0}"uid=([^,]*)(,cn=[^,]*)*,cn=auth" "uid=\$1,ou=people,dc=example,dc=test"

dn: cn=module{0},cn=config
objectClass: olcModuleList
cn: module{0}
olcModulePath: /usr/lib/ldap
olcModuleLoad: {0}back_mdb

dn: cn=schema,cn=config
objectClass: olcSchemaConfig
cn: schema

include: file:///etc/ldap/schema/core.ldif
include: file:///etc/ldap/schema/cosine.ldif
include: file:///etc/ldap/schema/inetorgperson.ldif

dn: olcDatabase={-1}frontend,cn=config
objectClass: olcDatabaseConfig
objectClass: olcFrontendConfig
olcDatabase: {-1}frontend

dn: olcDatabase={0}config,cn=config
objectClass: olcDatabaseConfig
olcDatabase: {0}config
olcAccess: {0}to * by * none

dn: olcDatabase={1}mdb,cn=config
objectClass: olcDatabaseConfig
objectClass: olcMdbConfig
olcDatabase: {1}mdb
olcSuffix: dc=example,dc=test
olcDbDirectory: $work/data
olcDbMaxSize: 10485760
olcAccess: {0}to attrs=userPassword by * auth
olcAccess: {1}to * by * read
LDIF
  hashed=$(slappasswd -h '{SSHA}' -s "$password")
  cat > "$work/data.ldif" <<LDIF
dn: dc=example,dc=test
objectClass: dcObject
objectClass: organization
dc: example
o: Example

dn: ou=people,dc=example,dc=test
objectClass: organizationalUnit
ou: people

dn: uid=$user,ou=people,dc=example,dc=test
objectClass: inetOrgPerson
uid: $user
cn: $user
sn: Test
userPassword:: $(printf '%s' "$password" | base64 -w0)

dn: uid=hashed,ou=people,dc=example,dc=test
objectClass: inetOrgPerson
uid: hashed
cn: hashed
sn: Test
userPassword:: $(printf '%s' "$hashed" | base64 -w0)
LDIF
  if ! slapadd -n0 -F "$work/slapd.d" -l "$work/config.ldif" > "$work/start.log" 2>&1 ||
     ! slapadd -n1 -F "$work/slapd.d" -l "$work/data.ldif" >> "$work/start.log" 2>&1; then
    cat "$work/start.log" >&2
    exit 1
  fi
fi

for attempt in $(seq 1 10); do
  port=$(peer_port "$work" ldap)
  # -d keeps it in the foreground, logging to standard error.
  setsid slapd -h "ldap://127.0.0.1:$port/" -F "$work/slapd.d" -d stats \
    >> "$work/slapd.log" 2>&1 < /dev/null &
  pid=$!
  if peer_wait_ports "$pid" "$port"; then
    echo "$pid" > "$work/slapd.pid.run"
    echo "ldap $port" > "$work/port"
    exit 0
  fi
  kill -KILL "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
done
cat "$work/slapd.log" >&2
exit 1
