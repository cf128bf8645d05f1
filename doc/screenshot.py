"""The README's screenshot of the preview, doc/preview.png: made from the
README's own preview command, and checked against what that command gives.

    screenshot.py make SOURCE BUILD     writes SOURCE/doc/preview.png
    screenshot.py check SOURCE BUILD    exit 0 when it still matches, 77 when
                                        chromium is missing (the page's facts
                                        checked, its pixels not)

The command is run with the programs of BUILD and its /tmp/ files in a
folder of its own; the page then names them as the command does. The PNG
carries the page's facts (its summary and every marked place) in a text
chunk: `check` compares those exactly, and the drawn bed within a tolerance,
since another chromium draws lines and letters a little differently.
"""
import json
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

from PIL import Image, PngImagePlugin

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "view"))
import headless  # noqa: E402

WINDOW = (1200, 800)
BED = (252, 250, 244)
FACTS = "orvane-view page"
# A pixel differs when a channel differs by more than this; the bed may
# differ in this share of its pixels (lines drawn a pixel aside).
PIXEL_TOLERANCE = 64
SHARE_TOLERANCE = 0.01


def readme_command(source):
    """The preview section's command, split at its `&&`s."""
    readme = open(os.path.join(source, "README.md")).read()
    section = readme.split("\n## The preview\n", 1)[1].split("\n## ", 1)[0]
    line = next(l for l in section.splitlines() if l.startswith("scripts/build") and "orvane-view" in l)
    return [shlex.split(part) for part in line.strip().split("&&")]


def run_command(source, build, work):
    """Runs the command as a new user would; returns the page it opens."""
    page = None
    local = lambda word: work + word[len("/tmp"):] if word.startswith("/tmp/") else word
    for words in readme_command(source):
        if words[0] == "scripts/build":
            continue  # BUILD is built already
        if words[0] == "xdg-open":
            page = local(words[1])
            continue
        # The README's own words are mapped before the program's path is
        # put in, which may itself lie under /tmp.
        words = [local(w) for w in words]
        if words[0].startswith("build/"):
            words[0] = os.path.join(build, words[0][len("build/"):])
        subprocess.run(words, cwd=source, check=True, capture_output=True)
    text = open(page).read().replace(work + "/", "/tmp/")
    open(page, "w").write(text)
    return page


def facts_of(page):
    text = open(page).read()
    summary = re.search(r'<script type="application/json" id="summary-data">(.*?)</script>', text, re.S).group(1)
    layers = re.search(r'<script type="text/plain" id="layer-data">\n(.*?)</script>', text, re.S).group(1)
    marks = [m[4] for line in layers.splitlines() if line for m in json.loads(line)["marks"]]
    return json.dumps({"summary": json.loads(summary), "marks": marks}, indent=1, sort_keys=True)


def bed_of(image):
    return image.crop(headless.canvas_box(image, BED))


def differing_share(reference, candidate):
    candidate = candidate.resize(reference.size)
    a, b = reference.load(), candidate.load()
    width, height = reference.size
    differing = sum(1 for y in range(height) for x in range(width)
                    if max(abs(p - q) for p, q in zip(a[x, y], b[x, y])) > PIXEL_TOLERANCE)
    return differing / (width * height)


def main():
    mode, source, build = sys.argv[1:4]
    source, build = os.path.abspath(source), os.path.abspath(build)
    target = os.path.join(source, "doc", "preview.png")
    work = tempfile.mkdtemp(prefix="orvane-screenshot-")
    try:
        page = run_command(source, build, work)
        facts = facts_of(page)
        if mode == "check":
            recorded = Image.open(target).text.get(FACTS)
            if recorded != facts:
                print("doc/preview.png shows another page than the README's command gives now;"
                      " run doc/make_screenshot.sh.\nrecorded:\n%s\nnow:\n%s" % (recorded, facts))
                return 1
            if shutil.which("chromium") is None:
                print("the page's facts match; its pixels not compared: chromium is not installed")
                return 77
        shot = headless.screenshot(page, "", WINDOW, work, os.path.join(work, "preview.png"))
        image = Image.open(shot).convert("RGB")
        if mode == "make":
            info = PngImagePlugin.PngInfo()
            info.add_text(FACTS, facts)
            image.save(target, pnginfo=info, optimize=True)
            print("wrote " + target)
            return 0
        share = differing_share(bed_of(Image.open(target).convert("RGB")), bed_of(image))
        if share > SHARE_TOLERANCE:
            kept = os.path.join(build, "preview-now.png")
            shutil.copy(shot, kept)
            print("the bed in doc/preview.png differs from the page's in %.1f %% of its pixels (at most %.1f %%);"
                  " the page now: %s" % (100 * share, 100 * SHARE_TOLERANCE, kept))
            return 1
        print("doc/preview.png is what the README's command gives (the bed differs in %.2f %% of its pixels)"
              % (100 * share))
        return 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


sys.exit(main())
