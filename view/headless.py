"""Debian's chromium, headless, on a page of orvane-view: a screenshot or the
page's DOM after its script has run. Shared by the browser test and the
README's screenshot."""
import os
import shutil
import subprocess
import tempfile
import urllib.parse


def chromium(page, fragment, window, work, *args):
    profile = tempfile.mkdtemp(prefix="profile-", dir=work)
    command = ["chromium", "--headless", "--disable-gpu", "--no-first-run",
               "--disable-background-networking", "--disable-component-update", "--disable-sync",
               "--force-device-scale-factor=1", "--hide-scrollbars",
               "--user-data-dir=" + profile, "--window-size=%d,%d" % window]
    if os.geteuid() == 0:
        command.append("--no-sandbox")  # chromium's sandbox refuses to run as root
    url = "file://" + urllib.parse.quote(os.path.abspath(page)) + "#" + fragment
    try:
        return subprocess.run(command + list(args) + [url], capture_output=True, text=True, timeout=120)
    finally:
        shutil.rmtree(profile, ignore_errors=True)


def screenshot(page, fragment, window, work, path):
    """Writes the screenshot to `path`; exits naming chromium's complaint when it cannot."""
    if os.path.exists(path):
        os.remove(path)
    result = chromium(page, fragment, window, work, "--screenshot=" + os.path.abspath(path))
    if not os.path.exists(path):
        raise SystemExit("chromium wrote no screenshot:\n" + result.stderr[-3000:])
    return path


def dom(page, fragment, window, work):
    return chromium(page, fragment, window, work, "--dump-dom").stdout


def canvas_box(image, bed):
    """The canvas in a screenshot: the extent of the bed's colour, which
    nothing else on the page has."""
    width, height = image.size
    pixels = image.load()
    xs, ys = [], []
    for y in range(0, height, 2):
        for x in range(0, width, 2):
            if pixels[x, y] == bed:
                xs.append(x)
                ys.append(y)
    return min(xs), min(ys), max(xs) + 1, max(ys) + 1
