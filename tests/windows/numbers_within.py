"""Two G-code texts alike but for numbers within a tolerance of each other.

    numbers_within.py TOLERANCE EXPECTED ACTUAL

Exit 0 when every line has the same words, each number within TOLERANCE of
the other's; prints how many lines differ in their digits and by how much at
most. Exit 1, naming the first line that is off, otherwise.
"""
import re
import sys

NUMBER = re.compile(r"-?\d+(?:\.\d+)?")


def main():
    tolerance = float(sys.argv[1])
    with open(sys.argv[2], "rb") as a, open(sys.argv[3], "rb") as b:
        expected, actual = a.read().split(b"\n"), b.read().split(b"\n")
    if len(expected) != len(actual):
        print("%d lines against %d" % (len(expected), len(actual)))
        return 1
    differing, largest = 0, 0.0
    for number, (x, y) in enumerate(zip(expected, actual), 1):
        if x == y:
            continue
        x, y = x.decode(), y.decode()
        if NUMBER.sub("#", x) != NUMBER.sub("#", y):
            print("line %d: %r against %r" % (number, x, y))
            return 1
        for p, q in zip(NUMBER.findall(x), NUMBER.findall(y)):
            off = abs(float(p) - float(q))
            if off > tolerance:
                print("line %d: %s against %s, %.3g apart" % (number, p, q, off))
                return 1
            largest = max(largest, off)
        differing += 1
    if differing:
        print("%d of %d lines differ in their digits, by %.3g at most" % (differing, len(expected), largest))
    return 0


sys.exit(main())
