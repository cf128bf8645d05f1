"""The preview page in headless chromium: the drawn path's pixels where the
fixture's geometry puts them, the layer slider changing the picture, and a
marked place for a whole turn in one motion.

    browser_test.py ORVANE_VIEW FIXTURES WORK

Screenshots go to WORK; they are kept there when a check fails.
"""
import math
import os
import shutil
import subprocess
import sys
import tempfile
import urllib.parse

from PIL import Image

BED = (252, 250, 244)        # the canvas's background
EXTRUSION = (31, 95, 191)
MARK = (214, 0, 160)
WINDOW = (1200, 900)
VIEW_RADIUS = 30             # set by the fragment: the canvas spans 2 × 30 units

orvane_view, fixtures, work = sys.argv[1:4]
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAILED: " + message)
    return condition


def chromium(page, fragment, *args):
    profile = tempfile.mkdtemp(prefix="profile-", dir=work)
    command = ["chromium", "--headless", "--disable-gpu", "--no-first-run",
               "--disable-background-networking", "--disable-component-update", "--disable-sync",
               "--force-device-scale-factor=1", "--hide-scrollbars",
               "--user-data-dir=" + profile, "--window-size=%d,%d" % WINDOW]
    if os.geteuid() == 0:
        command.append("--no-sandbox")  # chromium's sandbox refuses to run as root
    url = "file://" + urllib.parse.quote(os.path.abspath(page)) + "#" + fragment
    result = subprocess.run(command + list(args) + [url], capture_output=True, text=True, timeout=120)
    shutil.rmtree(profile, ignore_errors=True)
    return result


def screenshot(page, fragment, name):
    path = os.path.join(work, name + ".png")
    result = chromium(page, fragment, "--screenshot=" + path)
    if not os.path.exists(path):
        sys.exit("chromium wrote no screenshot:\n" + result.stderr[-3000:])
    return Image.open(path).convert("RGB")


def dom(page, fragment):
    return chromium(page, fragment, "--dump-dom").stdout


def canvas_box(image):
    """The canvas: the extent of the bed's colour, which nothing else has."""
    width, height = image.size
    pixels = image.load()
    xs, ys = [], []
    for y in range(0, height, 2):
        for x in range(0, width, 2):
            if pixels[x, y] == BED:
                xs.append(x)
                ys.append(y)
    return min(xs), min(ys), max(xs) + 1, max(ys) + 1


def near(colour, target, tolerance):
    return all(abs(a - b) <= tolerance for a, b in zip(colour, target))


def pixels_like(image, box, target, tolerance):
    pixels = image.load()
    left, top, right, bottom = box
    return [(x, y) for y in range(top, bottom) for x in range(left, right)
            if near(pixels[x, y], target, tolerance)]


def view_of(image):
    left, top, right, bottom = canvas_box(image)
    size = min(right - left, bottom - top)
    check(size > 400 and abs((right - left) - (bottom - top)) <= 3,
          "the canvas is a large square (found %dx%d)" % (right - left, bottom - top))
    centre = ((left + right) / 2, (top + bottom) / 2)
    return (left, top, right, bottom), centre, size / 2 / VIEW_RADIUS


def check_ring(image, radius, name):
    """The extrusion drawn as a ring of `radius` units about the centre."""
    box, (cx, cy), scale = view_of(image)
    found = pixels_like(image, box, EXTRUSION, 60)
    check(len(found) > 500, "%s: extrusion pixels drawn (%d)" % (name, len(found)))
    if not found:
        return
    distances = [math.hypot(x + 0.5 - cx, y + 0.5 - cy) for x, y in found]
    expected = radius * scale
    stray = [d for d in distances if abs(d - expected) > 3]
    check(not stray, "%s: every extrusion pixel within 3 px of radius %.1f px (%d stray, e.g. %s)"
          % (name, expected, len(stray), stray[:3]))
    angles = {int(math.degrees(math.atan2(cy - (y + 0.5), x + 0.5 - cx)) % 360) for x, y in found}
    check(len(angles) >= 355, "%s: the ring goes all the way round (%d of 360 degrees)" % (name, len(angles)))


def main():
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    pages = {}
    for fixture in ("rings", "full_turn"):
        gcode = os.path.join(work, fixture + ".gcode")
        shutil.copy(os.path.join(fixtures, fixture + ".gcode"), gcode)
        subprocess.run([orvane_view, gcode], check=True, capture_output=True)
        pages[fixture] = os.path.join(work, fixture + ".html")

    fragment = "radius=%d" % VIEW_RADIUS
    first = screenshot(pages["rings"], "layer=1&" + fragment, "rings-layer-1")
    check_ring(first, 20, "layer 1")
    second = screenshot(pages["rings"], "layer=2&" + fragment, "rings-layer-2")
    check_ring(second, 10, "layer 2")
    check(list(first.getdata()) != list(second.getdata()), "the layer slider changes the picture")
    check("Z 0.4 " in dom(pages["rings"], "layer=2&" + fragment), "layer 2's information is shown")
    # A key press, as a user would step to the next layer.
    keyed = os.path.join(work, "rings-keyed.html")
    with open(pages["rings"]) as page, open(keyed, "w") as out:
        out.write(page.read().replace("</body>", "<script>document.dispatchEvent(new KeyboardEvent("
                                      "'keydown', {key: 'ArrowRight', bubbles: true}));</script></body>"))
    check("Z 0.4 " in dom(keyed, "layer=1"), "the right arrow key steps to layer 2")

    turn = screenshot(pages["full_turn"], "layer=1&" + fragment, "full-turn")
    box, (cx, cy), scale = view_of(turn)
    marked = pixels_like(turn, box, MARK, 40)
    # Marked half way round the turn, at (-20, 0).
    around = [(x, y) for x, y in marked if math.hypot(x - (cx - 20 * scale), y - cy) < 16]
    check(len(around) > 20, "a marked place drawn half way round the turn (%d pixels)" % len(around))
    listed = dom(pages["full_turn"], "layer=1")
    check("line 4: the angle turns by 360.0 degrees in one motion" in listed, "the marked place is listed")
    check('"markCount":1' in open(pages["full_turn"]).read(), "the summary counts one marked place")

    if failures:
        print("%d check(s) failed; the screenshots are kept in %s" % (len(failures), work))
        return 1
    shutil.rmtree(work, ignore_errors=True)
    print("browser test passed")
    return 0


sys.exit(main())
