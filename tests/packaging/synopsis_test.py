#!/usr/bin/env python3
"""One synopsis and one set of options: `orvane --help`, the man page, the
README's Usage and doc/options.md agree.

    synopsis_test.py ORVANE SOURCE_DIR

The usage lines of --help (up to its first blank line) are the man page's
SYNOPSIS, read as text, and the README's Usage block. The options are read
from --help's option table (lines that begin with blanks and a `-`), so an
option added there must be described in the man page's OPTIONS (a `.TP`
entry) and in doc/options.md's list of options, and nothing else is.
"""
import os
import re
import subprocess
import sys

orvane, source = sys.argv[1:3]
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAILED: " + message)


def roff_text(line):
    """A man page's macro line as it reads: .B and .I words spaced, the
    alternating macros' (.BR, .RI, ...) joined."""
    words = re.findall(r'"[^"]*"|\S+', line)
    macro, args = words[0], [w.strip('"') for w in words[1:]]
    text = " ".join(args) if macro in (".B", ".I") else "".join(args)
    return text.replace("\\-", "-")


def man_synopsis(man):
    section = man.split("\n.SH SYNOPSIS\n", 1)[1].split("\n.SH ", 1)[0]
    lines, current = [], []
    for line in section.splitlines():
        if line == ".br":
            lines.append(" ".join(current))
            current = []
        elif line.startswith("."):
            current.append(roff_text(line))
    lines.append(" ".join(current))
    return [re.sub(r"\s+", " ", l).strip() for l in lines]


def options_of(words):
    return sorted(set(re.findall(r"(?<![\w-])(--?[a-zA-Z][\w-]*|--(?![\w-]))", words)))


help_text = subprocess.run([orvane, "--help"], capture_output=True, text=True, check=True).stdout
usage = [re.sub(r"^(Usage:)?\s*", "", l) for l in help_text.split("\n\n", 1)[0].splitlines()]

man = open(os.path.join(source, "doc", "orvane.1")).read()
check(man_synopsis(man) == usage, "the man page's SYNOPSIS %s is --help's usage %s" % (man_synopsis(man), usage))

readme = open(os.path.join(source, "README.md")).read()
section = readme.split("\n## Usage\n", 1)[1].split("\n## ", 1)[0]
block = re.search(r"```text\n(.*?)```", section, re.S).group(1).splitlines()
check(block == usage, "the README's Usage block %s is --help's usage %s" % (block, usage))

# --help's option table: the option names at the start of its indented lines.
table = [l.strip() for l in help_text.splitlines() if re.match(r"^\s+-", l)]
help_options = options_of(" ".join(re.split(r"\s{2,}", l)[0] for l in table))

man_options = []
options_section = man.split("\n.SH OPTIONS\n", 1)[1].split("\n.SH ", 1)[0].splitlines()
for i, line in enumerate(options_section):
    # .TQ gives one more tag to the same paragraph.
    if line in (".TP", ".TQ") and i + 1 < len(options_section):
        man_options += options_of(roff_text(options_section[i + 1]))
man_options = sorted(set(man_options))

doc = open(os.path.join(source, "doc", "options.md")).read()
listed = re.search(r"<!-- options:.*?-->(.*?)<!-- end options -->", doc, re.S).group(1)
doc_options = sorted(set(o for item in re.findall(r"^- (.*?):", listed, re.M) for o in options_of(item.replace("`", " "))))

check(len(help_options) >= 5, "--help lists its options (%s)" % help_options)
check(man_options == help_options, "the man page's OPTIONS %s are --help's %s" % (man_options, help_options))
check(doc_options == help_options, "doc/options.md's options %s are --help's %s" % (doc_options, help_options))
# The recommendation is in --help's first lines, and the README's Usage.
check("--exact for printing" in help_text.split("\n\n")[1], "--help's first paragraph says to convert with --exact")
check("`--exact` for printing" in section, "the README's Usage says to convert with --exact")

if failures:
    sys.exit(1)
print("one synopsis: %s; options %s" % (usage, " ".join(help_options)))
