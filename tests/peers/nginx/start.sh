#!/bin/bash
# Starts a private nginx on a free loopback port that serves the files of a folder.
# usage: start.sh <work folder> <document root> [web]
# Writes <work folder>/nginx.conf, the logs (access.log lists every request with its
# Authorization, client-certificate subject and Via) and the pid file there, and the chosen
# port to <work folder>/port once nginx answers.
# With "web" it also makes a test CA and serves, on the next ports: https with a certificate
# of that CA (port+1), https that requires a client certificate of that CA (port+2), https with
# a self-signed certificate (port+3), and a second site on 127.0.0.2:port. Besides the files:
# /always401, /auth/ (user "tester", password "secret"), /redirect (302 to /page.html),
# /ftp-redirect (302 to an ftp: address), /auth-jump (behind the same log-on, then 302 to
# the https site's /page.html), /hook... (answers "ok"; <work>/hook.log records each
# request's method, path with query and body) and, on https, /to-http (302 to the plain
# site).
# The CA is <work>/pki/ca.pem; a client certificate with key is <work>/pki/client.pem (and
# client.p12 without a password), subject "/O=Orvanta Tests/CN=Orvanta Test Client".
set -u
work=$1
root=$2
mode=${3:-}
mkdir -p "$work"
chmod 0755 "$work" "$root"
user_line=""
if [ "$(id -u)" = 0 ]; then user_line="user root;"; fi

pki=$work/pki
make_pki() {
  mkdir -p "$pki" "$root/auth"
  local ec=(-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes)
  openssl req -x509 "${ec[@]}" -keyout "$pki/ca.key" -out "$pki/ca.pem" -days 2 \
    -subj "/CN=Orvanta Test CA" || return 1
  openssl req "${ec[@]}" -keyout "$pki/server.key" -out "$pki/server.csr" \
    -subj "/CN=127.0.0.1" || return 1
  printf 'subjectAltName=IP:127.0.0.1,IP:127.0.0.2,DNS:localhost\n' > "$pki/server.ext"
  openssl x509 -req -in "$pki/server.csr" -CA "$pki/ca.pem" -CAkey "$pki/ca.key" \
    -CAcreateserial -out "$pki/server.pem" -days 2 -extfile "$pki/server.ext" || return 1
  openssl req -x509 "${ec[@]}" -keyout "$pki/self.key" -out "$pki/self.pem" -days 2 \
    -subj "/CN=127.0.0.1" -addext "subjectAltName=IP:127.0.0.1,DNS:localhost" || return 1
  openssl req "${ec[@]}" -keyout "$pki/client.key" -out "$pki/client.csr" \
    -subj "/O=Orvanta Tests/CN=Orvanta Test Client" || return 1
  openssl x509 -req -in "$pki/client.csr" -CA "$pki/ca.pem" -CAkey "$pki/ca.key" \
    -CAcreateserial -out "$pki/client.crt" -days 2 || return 1
  cat "$pki/client.crt" "$pki/client.key" > "$pki/client.pem"
  openssl pkcs12 -export -in "$pki/client.crt" -inkey "$pki/client.key" \
    -out "$pki/client.p12" -passout pass: || return 1
  printf 'tester:%s\n' "$(openssl passwd -apr1 secret)" > "$pki/htpasswd"
}
if [ "$mode" = web ]; then
  make_pki 2>>"$work/start.err" >/dev/null || { cat "$work/start.err" >&2; exit 1; }
fi

for attempt in $(seq 1 20); do
  port=$(( 20000 + (RANDOM * 32768 + RANDOM) % 40000 ))
  locations="location / { }"
  servers=""
  if [ "$mode" = web ]; then
    locations="location / { }
    location = /always401 { add_header WWW-Authenticate 'Basic realm=\"always\"' always; return 401; }
    location /auth/ { auth_basic \"Orvanta test\"; auth_basic_user_file $pki/htpasswd; }
    location = /redirect { return 302 /page.html; }
    location = /ftp-redirect { return 302 ftp://127.0.0.1/file; }
    location = /auth-jump {
      auth_basic \"Orvanta test\"; auth_basic_user_file $pki/htpasswd;
      error_page 404 =302 https://127.0.0.1:$((port + 1))/page.html;
    }
    location /hook {
      access_log $work/access.log peer; access_log $work/hook.log hook;
      proxy_pass http://127.0.0.1:$port/hook-sink;
    }
    location /hook-sink { access_log off; return 200 \"ok\"; }"
    servers="
  server {
    listen 127.0.0.1:$((port + 1)) ssl;
    ssl_certificate $pki/server.pem;
    ssl_certificate_key $pki/server.key;
    root $root;
    $locations
    location = /to-http { return 302 http://127.0.0.1:$port/page.html; }
  }
  server {
    listen 127.0.0.1:$((port + 2)) ssl;
    ssl_certificate $pki/server.pem;
    ssl_certificate_key $pki/server.key;
    ssl_client_certificate $pki/ca.pem;
    ssl_verify_client on;
    root $root;
    $locations
  }
  server {
    listen 127.0.0.1:$((port + 3)) ssl;
    ssl_certificate $pki/self.pem;
    ssl_certificate_key $pki/self.key;
    root $root;
    $locations
  }
  server {
    listen 127.0.0.2:$port;
    root $root;
    $locations
  }"
  fi
  cat > "$work/nginx.conf" <<CONF
$user_line
worker_processes 1;
pid $work/nginx.pid;
error_log $work/error.log;
events { worker_connections 512; }
http {
  log_format peer '\$remote_addr "\$request" \$status \$server_addr:\$server_port '
                  'auth="\$http_authorization" client="\$ssl_client_s_dn" via="\$http_via"';
  log_format hook '\$request_method \$request_uri body="\$request_body"';
  access_log $work/access.log peer;
  client_body_temp_path $work/body;
  proxy_temp_path $work/proxy;
  fastcgi_temp_path $work/fastcgi;
  uwsgi_temp_path $work/uwsgi;
  scgi_temp_path $work/scgi;
  default_type text/html;
  server {
    listen 127.0.0.1:$port;
    root $root;
    $locations
  }$servers
}
CONF
  if /usr/sbin/nginx -p "$work" -c "$work/nginx.conf" -e "$work/error.log" 2>>"$work/start.err"; then
    for _ in $(seq 1 100); do
      if curl -s -o /dev/null --noproxy '*' "http://127.0.0.1:$port/nginx-ready"; then
        echo "$port" > "$work/port"
        exit 0
      fi
      sleep 0.05
    done
    echo "nginx does not answer on port $port" >&2
    exit 1
  fi
  # Port taken (or another start failure): try another one.
done
cat "$work/start.err" >&2
exit 1
