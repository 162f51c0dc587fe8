#!/usr/bin/env bash
# Enciphers the hand-written layouts (*.hex) into the data-file fixtures (*.dat) with openssl's
# Blowfish in ECB mode and the built-in key, independently of our own cipher code.
set -euo pipefail
cd "$(dirname "$0")"
key=3e91c45a0f7be268b914d3862cf05da7
for hex in *.hex; do
  grep -v '^#' "$hex" | xxd -r -p |
    openssl enc -e -bf-ecb -nopad -K "$key" -provider legacy -provider default >"${hex%.hex}.dat"
done
