#!/usr/bin/env bash
# TSshClient beside OpenSSH's ssh against the same private sshd (tests/peers/sshd), the same
# algorithms (curve25519-sha256, ssh-ed25519, aes128-ctr, hmac-sha2-256-etm) and the same
# core: (1) connect, log on, run `true` and close, 50 runs each: median and p95; (2) 64 MiB
# of output: throughput. Prints both figures and the ratios (ours / OpenSSH's time).
# usage: bench/ssh_vs_openssh.sh [client core, default 1]     (runs as root, like the tests)
set -euo pipefail
cd "$(dirname "$0")/.."
core="${1:-1}"
runs=50
bytes=$((64 * 1024 * 1024))
# The optimized build of ./run.sh and ./test.sh, configured as they configure it.
bash tools/configure-optimized.sh
cmake --build build/release --target ov_bench_sshclient >/dev/null

work="$(mktemp -d)"
cleanup() {
  tests/peers/sshd/stop.sh "$work" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
algorithms=("KexAlgorithms curve25519-sha256" "HostKeyAlgorithms ssh-ed25519"
            "Ciphers aes128-ctr" "MACs hmac-sha2-256-etm@openssh.com")
# The start script makes this user with this password in its private account database.
echo ovtest >"$work/user"
echo bench-Secret1 >"$work/password"
tests/peers/sshd/start.sh "$work" "${algorithms[@]}" >/dev/null
port="$(awk '$1 == "ssh" { print $2 }' "$work/port")"
user="$(cat "$work/user")"
password="$(cat "$work/password")"

# ssh reads its password from this helper (SSH_ASKPASS_REQUIRE=force), keys unchecked.
printf '#!/bin/sh\necho %q\n' "$password" >"$work/askpass"
chmod 700 "$work/askpass"
ssh_run() {
  SSH_ASKPASS="$work/askpass" SSH_ASKPASS_REQUIRE=force DISPLAY=none setsid -w \
    taskset -c "$core" ssh -p "$port" -o StrictHostKeyChecking=no -o UserKnownHostsFile=/dev/null \
    -o LogLevel=ERROR -o PreferredAuthentications=password -o PubkeyAuthentication=no \
    -o KexAlgorithms=curve25519-sha256 -o HostKeyAlgorithms=ssh-ed25519 -o Ciphers=aes128-ctr \
    -o MACs=hmac-sha2-256-etm@openssh.com "$user@127.0.0.1" "$@"
}
stats() {  # median and p95 of the numbers on stdin (ms)
  sort -n | awk '{ v[NR] = $1 } END { m = v[int((NR + 1) / 2)]; p = v[int(NR * 0.95 + 0.999)];
                 printf "%.1f %.1f\n", m, p }'
}
ms_of() {  # wall time of one command in ms
  local start end
  start=$(date +%s%N); "$@" >/dev/null; end=$(date +%s%N)
  echo $(((end - start) / 1000000))
}

ours=$(TMPDIR="$work" taskset -c "$core" build/release/bench/ov_bench_sshclient "$port" "$user" \
  "$password" "$runs" true 0 | stats)
theirs=$(for i in $(seq "$runs"); do ms_of ssh_run true; done | stats)
cmd="head -c $bytes /dev/zero"
ours_big=$(TMPDIR="$work" taskset -c "$core" build/release/bench/ov_bench_sshclient "$port" \
  "$user" "$password" 1 "$cmd" "$bytes")
theirs_big=$(ms_of ssh_run "$cmd")
hold=$(taskset -c "$core" build/release/bench/ov_bench_sshclient --hold "$bytes")
read -r om op <<<"$ours"
read -r tm tp <<<"$theirs"
echo "connect+logon+true+close, $runs runs (ms): TSshClient median $om p95 $op; ssh median $tm p95 $tp"
awk -v a="$om" -v b="$tm" -v c="$op" -v d="$tp" 'BEGIN { printf "ratio median %.2f, p95 %.2f\n", a / b, c / d }'
awk -v o="$ours_big" -v t="$theirs_big" -v n="$bytes" 'BEGIN {
  printf "64 MiB: TSshClient %.0f MB/s (%.0f ms), ssh %.0f MB/s (%d ms), time ratio %.2f\n",
         n / o / 1000, o, n / t / 1000, t, o / t }'
# The client keeps the output it returns; ssh writes it to /dev/null. What keeping it costs
# on this machine alone:
echo "keeping 64 MiB in a string alone: $hold ms"
