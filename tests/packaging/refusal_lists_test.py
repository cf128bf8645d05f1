#!/usr/bin/env python3
"""The refusal lists of README.md and doc/orvane.1 name the same refusals in
the same order: every item of a list carries a tag (an HTML comment
`<!-- refusal:NAME -->` in the README, a roff comment `.\\" refusal:NAME`
before its `.IP` in the man page), and the two files' tag lists must agree.
The list of refusals that restore the file names every tag of the code's
table of refusals (converter/refusal.cc), and nothing else but the few
refusals made outside it.

    refusal_lists_test.py README.md doc/orvane.1 converter/refusal.cc
"""
import re
import sys


def readmeLists(text, name):
    lists = []
    for body in re.findall(r"<!-- refusals:.*?-->(.*?)<!-- end refusals -->", text, re.S):
        items = [line for line in body.splitlines() if line.startswith("- ")]
        tags = [re.match(r"- <!-- refusal:([\w-]+) -->", item) for item in items]
        for item, tag in zip(items, tags):
            if tag is None:
                sys.exit(name + ": a refusal without a tag: " + item)
        lists.append([tag.group(1) for tag in tags])
    return lists


def manLists(text, name):
    lists = []
    for body in re.findall(r'^\.\\" refusals:.*?$(.*?)^\.\\" end refusals$', text, re.S | re.M):
        lines = body.splitlines()
        tags = []
        for i, line in enumerate(lines):
            if line.startswith(".IP"):
                tag = re.match(r'\.\\" refusal:([\w-]+)$', lines[i - 1]) if i > 0 else None
                if tag is None:
                    sys.exit(name + ": a refusal without a tag before: " + " ".join(lines[i:i + 2]))
                tags.append(tag.group(1))
        lists.append(tags)
    return lists


# Refusals that restore the file but are not a line's, or are found before
# the line is read: they have no row in the code's table.
OUTSIDE_THE_TABLE = {
    "output": "the disk refuses a write (platform/)",
    "not-text": "the text check of the bytes read (words/text_source.cc)",
}


def codeTags(text):
    tags = []
    for tag in re.findall(r'\{Refusal::\w+,\s*"([\w-]+)",', text):
        if tag not in tags:
            tags.append(tag)
    return tags


def main():
    readme, man, table = sys.argv[1:4]
    ours = readmeLists(open(readme, encoding="utf-8").read(), readme)
    theirs = manLists(open(man, encoding="utf-8").read(), man)
    if len(ours) != 2 or len(theirs) != 2:
        sys.exit("expected two refusal lists in each, found %d in %s and %d in %s"
                 % (len(ours), readme, len(theirs), man))
    failed = False
    for name, a, b in zip(("untouched", "restored"), ours, theirs):
        if a != b:
            failed = True
            print("the %s lists differ:\n  %s: %s\n  %s: %s" % (name, readme, " ".join(a), man, " ".join(b)))
    code = codeTags(open(table, encoding="utf-8").read())
    if not code:
        sys.exit(table + ": no table of refusals found")
    unnamed = [tag for tag in code if tag not in ours[1]]
    unmade = [tag for tag in ours[1] if tag not in code and tag not in OUTSIDE_THE_TABLE]
    if unnamed:
        failed = True
        print("%s refuses with tags %s names in no list" % (table, " ".join(unnamed)))
    if unmade:
        failed = True
        print("%s lists refusals %s names nowhere: %s" % (readme, table, " ".join(unmade)))
    if failed:
        sys.exit(1)
    print("refusal lists agree: %d and %d refusals" % (len(ours[0]), len(ours[1])))


main()
