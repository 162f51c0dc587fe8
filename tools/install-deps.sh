#!/usr/bin/env bash
# Installs the Debian packages listed in tools/debian-packages.txt.
# Set OV_SKIP_DEPS=1 to skip this step on a machine that already has them.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
[ "${OV_SKIP_DEPS:-0}" = 1 ] && exit 0
mapfile -t pkgs < <(grep -v '^\s*#' "$here/debian-packages.txt" | awk 'NF {print $1}')
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# CI always refreshes the lists and asks apt, so a missing step cannot hide behind this machine.
if [ "${#missing[@]}" -eq 0 ] && [ "${CI:-}" != true ]; then
  exit 0
fi
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
# Another apt (a second build, the system's daily update) may hold the package lists for a
# while: wait for it instead of failing the run.
lock_wait=(-o DPkg::Lock::Timeout=600)
for attempt in $(seq 1 60); do
  if $SUDO apt-get "${lock_wait[@]}" update -qq 2>"${TMPDIR:-/tmp}/ov-apt-update.$$"; then
    break
  fi
  if [ "$attempt" -eq 60 ] || ! grep -q 'Could not get lock' "${TMPDIR:-/tmp}/ov-apt-update.$$"; then
    cat "${TMPDIR:-/tmp}/ov-apt-update.$$" >&2
    rm -f "${TMPDIR:-/tmp}/ov-apt-update.$$"
    exit 1
  fi
  sleep 10
done
rm -f "${TMPDIR:-/tmp}/ov-apt-update.$$"
# inn2 configures itself only on a host whose name has a domain (its Message-IDs need one);
# elsewhere its setup stops half done. It then gets the domain "localdomain" and is configured
# again. The tests' news server reads an inn.conf of its own.
repair_news_server() {
  grep -Eq '^domain:[[:space:]]*[^[:space:]]' /etc/news/inn.conf 2>/dev/null ||
    echo 'domain: localdomain' | $SUDO tee -a /etc/news/inn.conf >/dev/null
  DEBIAN_FRONTEND=noninteractive $SUDO dpkg --configure -a
}
DEBIAN_FRONTEND=noninteractive $SUDO apt-get "${lock_wait[@]}" install -y -qq --no-install-recommends "${pkgs[@]}" ||
  repair_news_server
