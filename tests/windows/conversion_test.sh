#!/usr/bin/env bash
# orvane.exe under Wine beside the native build, run for run: the same exit
# status, console lines and output bytes (date line aside), each backup
# identical to its original. Corpus and example, names with spaces and
# other letters, an older backup replaced, CRLF input, the refusals of
# nan, inf and hexadecimal words, the already-converted refusal, the
# command line (help, version, usage errors), and a
# Ctrl-C from the console during the pass; and orvane-view.exe beside the
# native preview.
#
#   conversion_test.sh NATIVE_ORVANE ORVANE_EXE SOURCE_DIR [CORPUS_DIR]
#
# WINE names Wine's program (default: wine, else /usr/lib/wine/wine64).
set -euo pipefail
native=$(realpath "$1")
exe=$(realpath "$2")
source_dir=$(realpath "$3")
corpus=${4:-}
wine=${WINE:-$(command -v wine || echo /usr/lib/wine/wine64)}
export WINEDEBUG=${WINEDEBUG:--all}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
native_micros=0
wine_micros=0

fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

without_date() { sed '3s/.*/; <date>/' "$1"; }

now() { echo "${EPOCHREALTIME/./}"; }  # microseconds

# The conversion's options for run_in (none: the default mode).
options=""

# Runs one tool on a fresh copy of $1 named $2 in folder $3; leaves the
# exit status in $3.status and the console in $3.console. An earlier
# backup, when $4 is given, is put there first.
run_in() {
  local tool=$1 input=$2 name=$3 folder=$4 backup=${5:-}
  rm -rf "$folder" && mkdir -p "$folder/$(dirname "$name")"
  cat "$input" > "$folder/$name"
  [ -z "$backup" ] || printf '%s' "$backup" > "$folder/${name%?????}bak"
  local started status=0
  started=$(now)
  if [ "$tool" = native ]; then
    (cd "$folder" && "$native" $options "$name" > "$folder.console" 2>&1) || status=$?
    native_micros=$((native_micros + $(now) - started))
  else
    (cd "$folder" && "$wine" "$exe" $options "$name" > "$folder.console" 2>&1 < /dev/null) || status=$?
    wine_micros=$((wine_micros + $(now) - started))
  fi
  echo "$status" > "$folder.status"
}

# Converts $1 as $2 with both tools and compares everything.
compare() {
  local input=$1 name=$2 backup=${3:-}
  run_in native "$input" "$name" "$work/native" "$backup"
  run_in windows "$input" "$name" "$work/windows" "$backup"
  local label="$name (from $(basename "$input"))"
  cmp -s "$work/native.status" "$work/windows.status" ||
    fail "$label: exit status $(cat "$work/native.status") native, $(cat "$work/windows.status") under Wine"
  # The recovery command is in each system's own form.
  sed -E 's/^(.*)cp ([^ ]+) ([^ ]+)$/\1copy \/y "\2" "\3"/' "$work/native.console" > "$work/native.expected"
  cmp -s "$work/native.expected" "$work/windows.console" ||
    fail "$label: console differs: $(diff "$work/native.expected" "$work/windows.console" | head -5)"
  if [ "$(cat "$work/native.status")" = 0 ]; then
    cmp -s <(without_date "$work/native/$name") <(without_date "$work/windows/$name") ||
      fail "$label: output differs from the native build's"
  else
    cmp -s "$input" "$work/windows/$name" || fail "$label: a refused file was changed"
  fi
  local bak="${name%?????}bak"
  if [ -e "$work/native/$bak" ]; then
    cmp -s "$work/native/$bak" "$work/windows/$bak" || fail "$label: backup differs from the native build's"
  fi
  # Nothing else is left in the folder: no temporary copy.
  [ "$(cd "$work/native" && find . | sort)" = "$(cd "$work/windows" && find . | sort)" ] ||
    fail "$label: other files left: $(cd "$work/windows" && find . | sort | tr '\n' ' ')"
}

# The corpus and the example: converted alike, each backup its original.
files=("$source_dir/examples/square.gcode")
if [ -n "$corpus" ] && [ -d "$corpus" ]; then
  files+=("$corpus"/*.gcode)
else
  echo "no corpus folder: the example alone"
fi
for f in "${files[@]}"; do
  compare "$f" part.gcode
  cmp -s "$f" "$work/windows/part.bak" || fail "$(basename "$f"): the backup is not the original"
done
echo "converted ${#files[@]} files: native $((native_micros / 1000)) ms, under Wine $((wine_micros / 1000)) ms"

# Exact mode: MinGW's atan2 and trigonometry round a few angles near the
# centre otherwise than glibc's, in the tenth decimal; every number within
# 1e-9 of the native one, every other word and line the same.
options=--exact
for f in "${files[@]}"; do
  run_in native "$f" part.gcode "$work/native"
  run_in windows "$f" part.gcode "$work/windows"
  label="$(basename "$f") --exact"
  cmp -s "$work/native.status" "$work/windows.status" ||
    fail "$label: exit status $(cat "$work/native.status") native, $(cat "$work/windows.status") under Wine"
  cmp -s "$work/native.console" "$work/windows.console" || fail "$label: console differs"
  [ "$(cat "$work/native.status")" = 0 ] || continue
  differing=$(python3 "$source_dir/tests/windows/numbers_within.py" 1e-9 \
    <(without_date "$work/native/part.gcode") <(without_date "$work/windows/part.gcode")) ||
    fail "$label: $differing"
  [ -z "$differing" ] || echo "$label: $differing"
done
options=""

example="$source_dir/examples/square.gcode"
# Names with spaces and other letters, in a folder of such a name.
compare "$example" "dossier à part/pièce 零件 1.gcode"
cmp -s "$example" "$work/windows/dossier à part/pièce 零件 1.bak" || fail "the backup beside a non-ASCII name"
# An older backup replaced by the new one.
compare "$example" part.gcode "an older backup"
cmp -s "$example" "$work/windows/part.bak" || fail "the older backup was not replaced"
# CRLF line ends (and a missing final line end) pass into the backup as
# they are and read as line ends.
sed 's/$/\r/' "$example" | head -c -1 > "$work/crlf.gcode"
compare "$work/crlf.gcode" part.gcode
cmp -s "$work/crlf.gcode" "$work/windows/part.bak" || fail "the CRLF backup is not the original"
# Words that only glibc's reading of numbers refuses or reads alike.
for word in Xnan Xinf X-inf XINFINITY Xnan\(12\) X1e400 X0x1p3 X0x1.8p-2 X0x Y1e-400; do
  printf 'G90\nG1 Z0.2\nG1 X10 Y0\nG1 %s Y5 E1\nG1 X5 Y5 E2\n' "$word" > "$work/word.gcode"
  compare "$work/word.gcode" part.gcode
done
# A converted file is refused, and the reason gives the command that
# copies the original back.
cat "$example" > "$work/again.gcode"
(cd "$work" && "$native" again.gcode > /dev/null)
compare "$work/again.gcode" part.gcode "$(cat "$example")"
grep -q 'copy /y "part.bak" "part.gcode"' "$work/windows.console" ||
  fail "no recovery command in the refusal: $(cat "$work/windows.console")"

# The command line read alike: help, version, no path, usage errors.
for args in "--help" "--version" "" "--verbose" "a.gcode b.gcode" "-- -draft.gcode"; do
  ns=0 ws=0
  # shellcheck disable=SC2086  # the words are the arguments
  (cd "$work" && "$native" $args > "$work/args.native" 2>&1) || ns=$?
  # shellcheck disable=SC2086
  (cd "$work" && "$wine" "$exe" $args > "$work/args.windows" 2>&1 < /dev/null) || ws=$?
  [ "$ns" = "$ws" ] && cmp -s "$work/args.native" "$work/args.windows" ||
    fail "orvane $args: status $ns/$ws, $(diff "$work/args.native" "$work/args.windows" | head -4)"
done

# orvane-view.exe beside the native preview: the same page, console and
# status for a converted file with its backup beside it.
view_exe="$(dirname "$exe")/orvane-view.exe"
native_view="$(dirname "$native")/orvane-view"
compare_preview() {
  local input=$1 name=$2
  rm -rf "$work/pn" "$work/pw" && mkdir -p "$work/pn/$(dirname "$name")"
  cat "$input" > "$work/pn/$name"
  (cd "$work/pn" && "$native" "$name" > /dev/null) || return 0  # a refused file has no page
  cp -r "$work/pn" "$work/pw"
  local ns=0 ws=0
  (cd "$work/pn" && "$native_view" "$name" > "$work/pn.console" 2>&1) || ns=$?
  (cd "$work/pw" && "$wine" "$view_exe" "$name" > "$work/pw.console" 2>&1 < /dev/null) || ws=$?
  [ "$ns" = "$ws" ] || fail "preview of $name: exit status $ns native, $ws under Wine"
  # A preview that takes over a second prints progress lines, which depend
  # on the machine's speed, not on what it read.
  local progress='^orvane-view: +[0-9]+% of '
  grep -v -E "$progress" "$work/pn.console" > "$work/pn.lines" || true
  grep -v -E "$progress" "$work/pw.console" > "$work/pw.lines" || true
  cmp -s "$work/pn.lines" "$work/pw.lines" ||
    fail "preview of $name: console differs: $(diff "$work/pn.lines" "$work/pw.lines" | head -5)"
  local page="${name%.gcode}.html"
  same_page "$work/pn/$page" "$work/pw/$page" || fail "preview of $(basename "$input"): the page differs"
}
# The pages' numbers compared to nine digits: the preview's sines and
# cosines come from each system's own math library, which may differ in
# the last bit (the converter's output above is compared byte for byte).
same_page() {
  python3 - "$1" "$2" <<'PY'
import re, sys
def rounded(path):
    text = open(path, encoding="utf-8").read()
    def number(m):
        v = float(m.group(0))
        return "0" if abs(v) < 1e-9 else format(v, ".9g")
    return re.sub(r"-?\d+\.\d+(?:e[-+]?\d+)?", number, text)
sys.exit(0 if rounded(sys.argv[1]) == rounded(sys.argv[2]) else 1)
PY
}
for f in "${files[@]}"; do compare_preview "$f" part.gcode; done
compare_preview "$example" "dossier à part/pièce 零件 1.gcode"
echo "previewed ${#files[@]} files and a non-ASCII name alike"

# Ctrl-C typed at the console during the pass: Wine gives the program a
# console on a terminal, and turns the terminal's ^C into the console's
# Ctrl-C event.
if command -v python3 > /dev/null; then
  for _ in $(seq 1500); do cat "$source_dir/examples/square.gcode"; done > "$work/big.gcode"
  python3 "$source_dir/tests/windows/console_interrupt.py" "$wine" "$exe" "$work/big.gcode" ||
    fail "Ctrl-C during the pass"
else
  echo "SKIPPED: Ctrl-C at the console (needs python3 for a terminal)"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures failures"
  exit 1
fi
echo "orvane.exe under Wine: every run as the native build's"
