#!/usr/bin/env bash
# Makes doc/preview.png, the README's screenshot of the preview, from the
# README's own preview command (doc/screenshot.py), with the programs of
# BUILD (default: build/). Needs Debian's chromium and python3-pil
# (ORVANE_WITH_BROWSER=1 scripts/install-deps).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
exec /usr/bin/python3 "$root/doc/screenshot.py" make "$root" "${1:-$root/build}"
