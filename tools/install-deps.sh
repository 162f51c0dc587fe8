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
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${pkgs[@]}"
