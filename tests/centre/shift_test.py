#!/usr/bin/env python3
"""A corpus file shifted by (125, 105) in exact decimal arithmetic and
converted with --centre 125,105 gives the lines of the file as sliced,
converted without it, every number within 1e-9, in both modes.

    shift_test.py ORVANE CORPUS WORK FILE...

Exits 77 (skipped) without the corpus."""
import decimal
import os
import re
import shutil
import subprocess
import sys

SHIFT = (decimal.Decimal(125), decimal.Decimal(105))
WORD = re.compile(r"([XYxy])([-+]?(?:\d+\.?\d*|\.\d+))")


def shifted(line, relative):
    """The line with its absolute X and Y words moved by SHIFT."""
    code = line.split(";", 1)[0].split()
    if not code:
        return line
    command = code[0].upper()
    if command in ("G90", "G91"):
        return line
    moves = command in ("G0", "G1", "G00", "G01", "G2", "G3", "G02", "G03")
    if not (moves and not relative) and command != "G92":
        return line
    head, sep, comment = line.partition(";")

    def move(match):
        axis = 0 if match.group(1) in "Xx" else 1
        return match.group(1) + str(decimal.Decimal(match.group(2)) + SHIFT[axis])

    return WORD.sub(move, head) + sep + comment


def shift_file(source, target):
    relative = False
    with open(source, newline="") as inp, open(target, "w", newline="") as out:
        for line in inp:
            code = line.split(";", 1)[0].split()
            if code and code[0].upper() == "G91":
                relative = True
            if code and code[0].upper() == "G90":
                relative = False
            out.write(shifted(line, relative))


def converted(orvane, path, options):
    subprocess.run([orvane, *options, path], check=True, stdout=subprocess.DEVNULL)
    with open(path) as f:
        lines = f.read().split("\n")
    # The header, and the options line after it.
    body = lines[5:]
    if body and body[0].startswith("; converted with"):
        body = body[1:]
    return body


NUMBER = re.compile(r"[-+]?(?:\d+\.?\d*|\.\d+)")


def same(a, b):
    if NUMBER.sub("#", a) != NUMBER.sub("#", b):
        return False
    return all(abs(float(x) - float(y)) <= 1e-9 for x, y in zip(NUMBER.findall(a), NUMBER.findall(b)))


def main():
    orvane, corpus, work, names = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
    if not os.path.isdir(corpus):
        print("no corpus at " + corpus + ": skipped")
        return 77
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    failures = 0
    for name in names:
        for mode in ([], ["--exact"]):
            plain = os.path.join(work, "plain-" + name)
            moved = os.path.join(work, "moved-" + name)
            shutil.copyfile(os.path.join(corpus, name), plain)
            shift_file(os.path.join(corpus, name), moved)
            expected = converted(orvane, plain, mode)
            got = converted(orvane, moved, mode + ["--centre", "125,105"])
            bad = [k for k, (a, b) in enumerate(zip(expected, got)) if not same(a, b)]
            label = name + (" --exact" if mode else "")
            if len(expected) != len(got) or bad:
                failures += 1
                k = bad[0] if bad else min(len(expected), len(got))
                print("%s: %d and %d lines; first difference at line %d:\n  %s\n  %s" % (
                    label, len(expected), len(got), k + 6,
                    expected[k] if k < len(expected) else "", got[k] if k < len(got) else ""))
            else:
                print("%s: %d lines alike within 1e-9" % (label, len(expected)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
