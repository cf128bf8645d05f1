#!/usr/bin/env bash
# Checks that doc/preview.png is what the README's preview command gives
# (doc/screenshot.py). Skipped, with status 77, without python3-pil, and
# for the pixels without chromium.
set -euo pipefail
if ! [ -x /usr/bin/python3 ] || ! /usr/bin/python3 -c 'import PIL' 2> /dev/null; then
  echo "skipped: /usr/bin/python3 with PIL (python3-pil) is not installed"
  exit 77
fi
exec /usr/bin/python3 "$(dirname "$0")/screenshot.py" check "$@"
