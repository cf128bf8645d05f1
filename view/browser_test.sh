#!/usr/bin/env bash
# The preview page in a real browser (see browser_test.py). Skipped, with
# status 77, where Debian's chromium or python3-pil is not installed
# (ORVANE_WITH_BROWSER=1 scripts/install-deps).
set -euo pipefail
if ! command -v chromium > /dev/null; then
  echo "skipped: chromium is not installed"
  exit 77
fi
if ! [ -x /usr/bin/python3 ] || ! /usr/bin/python3 -c 'import PIL' 2> /dev/null; then
  echo "skipped: /usr/bin/python3 with PIL (python3-pil) is not installed"
  exit 77
fi
exec /usr/bin/python3 "$(dirname "$0")/browser_test.py" "$@"
