"""The preview page in headless chromium: the drawn path's pixels where the
fixture's geometry puts them, the layer slider changing the picture, a
marked place for a whole turn in one motion, the next-mark key reaching every
marked place across the layers, the view after selecting one containing it,
the address bringing back the same view, the speed colours with their
legend; and on a file with the slicer's comments, the layer slider with each
layer's time, the move slider stepping the head through a layer, the feature
colours, the scale bar in the file's unit, the labels drawn over the path,
and the whole bed at the bed's radius; and on a file converted with --exact,
the bed's circle at its --bed-radius, no override bands, and the extrusion
whose feed was lowered for --max-turn-rate in its own colour.

    browser_test.py ORVANE_VIEW FIXTURES WORK

Screenshots go to WORK; they are kept there when a check fails.
"""
import html
import json
import math
import os
import re
import shutil
import subprocess
import sys
import urllib.parse

from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import headless  # noqa: E402

BED = (252, 250, 244)        # the canvas's background
EXTRUSION = (31, 95, 191)
TURN_LOWERED = (0, 163, 163)
MARK = (214, 0, 160)
HALF_SPEED_OR_SLOWER = (29, 26, 94)  # the speed colours' slowest band
FIRST_FEATURE, SECOND_FEATURE = (31, 119, 180), (214, 39, 40)  # the feature colours' first two
WINDOW = (1200, 900)
VIEW_RADIUS = 30             # set by the fragment: the canvas spans 2 × 30 units
CENTRED = "x=0&y=0&radius=%d" % VIEW_RADIUS

orvane_view, fixtures, work = sys.argv[1:4]
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAILED: " + message)
    return condition


def screenshot(page, fragment, name):
    path = headless.screenshot(page, fragment, WINDOW, work, os.path.join(work, name + ".png"))
    return Image.open(path).convert("RGB")


def dom(page, fragment):
    return headless.dom(page, fragment, WINDOW, work)


def canvas_box(image):
    return headless.canvas_box(image, BED)


def near(colour, target, tolerance):
    return all(abs(a - b) <= tolerance for a, b in zip(colour, target))


def pixels_like(image, box, target, tolerance):
    pixels = image.load()
    left, top, right, bottom = box
    return [(x, y) for y in range(top, bottom) for x in range(left, right)
            if near(pixels[x, y], target, tolerance)]


def view_of(image, radius=VIEW_RADIUS):
    left, top, right, bottom = canvas_box(image)
    size = min(right - left, bottom - top)
    check(size > 400 and abs((right - left) - (bottom - top)) <= 3,
          "the canvas is a large square (found %dx%d)" % (right - left, bottom - top))
    centre = ((left + right) / 2, (top + bottom) / 2)
    return (left, top, right, bottom), centre, size / 2 / radius


def with_script(page, name, script):
    """A copy of `page` that runs `script` once the page has set itself up."""
    path = os.path.join(work, name + ".html")
    with open(page) as original, open(path, "w") as out:
        out.write(original.read().replace("</body>", "<script>" + script + "</script></body>"))
    return path


def layers_of(page):
    text = open(page).read()
    data = re.search(r'<script type="text/plain" id="layer-data">\n(.*?)</script>', text, re.S).group(1)
    return [json.loads(line) for line in data.splitlines() if line]


def hash_fields(fragment):
    return dict(urllib.parse.parse_qsl(fragment.lstrip("#")))


def check_marks(page):
    """n through every marked place and round again; the view each time holds it."""
    layers = layers_of(page)
    expected = [(i, k) for i, layer in enumerate(layers) for k in range(len(layer["marks"]))]
    check(len(layers[0]["marks"]) >= 3, "the fixture has several marks on its first layer")
    presses = len(expected) + 1
    # Each fragment after a press, in the title, which dump-dom shows.
    keyed = with_script(page, "marks-keyed",
                        "const seen = []; for (let i = 0; i < %d; ++i) { document.dispatchEvent(new KeyboardEvent("
                        "'keydown', {key: 'n', bubbles: true})); seen.push(location.hash); }"
                        "document.title = 'SEEN ' + seen.join(' ') + ' END';" % presses)
    seen = html.unescape(re.search(r"SEEN (.*?) END", dom(keyed, "")).group(1)).split(" ")
    visited = []
    for fragment in seen:
        fields = hash_fields(fragment)
        layer, mark = int(fields.get("layer", 0)) - 1, int(fields.get("mark", 0)) - 1
        visited.append((layer, mark))
        if not (0 <= layer < len(layers) and 0 <= mark < len(layers[layer]["marks"])):
            check(False, "a mark is selected after each press (%s)" % fragment)
            continue
        m = layers[layer]["marks"][mark]
        x, y, radius = (float(fields.get(k, "nan")) for k in ("x", "y", "radius"))
        check(abs(m[2] - x) < radius and abs(m[3] - y) < radius,
              "the view %s holds the selected mark at (%g, %g)" % (fragment, m[2], m[3]))
    check(visited == expected + expected[:1],
          "n visits every mark in order and comes round again (visited %s, expected %s)"
          % (visited, expected + expected[:1]))

    # The third press selects a mark 0.1 from another: shown apart, ringed
    # where it is, and the same again from the address alone.
    third = with_script(page, "marks-third", "for (let i = 0; i < 3; ++i) document.dispatchEvent("
                        "new KeyboardEvent('keydown', {key: 'n', bubbles: true}));")
    fragment = seen[2].lstrip("#")
    fields = hash_fields(fragment)
    keyed_image = screenshot(third, "", "marks-third-keyed")
    reloaded = screenshot(page, fragment, "marks-third-reloaded")
    check(list(keyed_image.getdata()) == list(reloaded.getdata()),
          "the address %s shows the same view as the key presses that made it" % fragment)
    layer, mark = int(fields["layer"]) - 1, int(fields["mark"]) - 1
    m = layers[layer]["marks"][mark]
    radius = float(fields["radius"])
    box, (cx, cy), scale = view_of(reloaded, radius)
    px, py = cx + (m[2] - float(fields["x"])) * scale, cy - (m[3] - float(fields["y"])) * scale
    ring = [(x, y) for x, y in pixels_like(reloaded, box, MARK, 40) if 11 < math.hypot(x + 0.5 - px, y + 0.5 - py) < 17]
    check(len(ring) > 100, "the selected mark is ringed where it is (%d pixels)" % len(ring))
    check("selected" in dom(page, fragment).split('id="marks"')[1].split("</ol>")[0],
          "the address selects the mark in the list")


def check_ring(image, radius, name, view_radius=VIEW_RADIUS, colour=EXTRUSION, tolerance=60):
    """The extrusion drawn as a ring of `radius` units about the centre."""
    box, (cx, cy), scale = view_of(image, view_radius)
    found = pixels_like(image, box, colour, tolerance)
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


def check_features(page):
    """The slicer's layers, times, moves and feature types, the file's unit and bed."""
    # The layer slider moved as a user moves it: layer 2 (the spiral's turn,
    # one layer by the slicer's mark) and its time beside it.
    slid = with_script(page, "features-slid",
                       "const s = document.getElementById('layer-slider'); s.value = '2';"
                       "s.dispatchEvent(new Event('input'));")
    shown = dom(slid, CENTRED)
    summary = json.loads(re.search(r'id="summary-data">(.*?)</script>', open(page).read(), re.S).group(1))
    check(summary["layers"] == 2, "one layer per layer mark, the spiral's turn one layer (%d)" % summary["layers"])
    check(len(summary["layerSeconds"]) == 2 and abs(sum(summary["layerSeconds"]) - summary["seconds"]) < 0.01,
          "each layer's time, summing to the file's (%s, %s)" % (summary["layerSeconds"], summary["seconds"]))
    seconds = lambda v: ("%.1f" % v).rstrip("0").rstrip(".") + " s"
    expected = "%s this layer, %s before it" % (seconds(summary["layerSeconds"][1]), seconds(summary["layerSeconds"][0]))
    check("Z 0.2" in shown and expected in shown,
          "the slider shows layer 2 and its time, %s (%s)" % (expected, re.findall(r'id="layer-time"[^>]*>([^<]*)', shown)))

    # The move slider: at move 10 of layer 1 the head has gone a quarter
    # round the ring of radius 20 (the travel to it, then nine arcs of ten
    # degrees), and the bed stands at 90 degrees.
    moved = with_script(page, "features-moved",
                        "const m = document.getElementById('move-slider'); m.value = '10';"
                        "m.dispatchEvent(new Event('input'));")
    shown = dom(moved, "layer=1&" + CENTRED)
    info = re.search(r'id="move-info"[^>]*>([^<]*)', shown)
    motions = layers_of(page)[0]["motions"]
    check(info is not None and "move 10 of %d " % motions in info.group(1) and "angle 90.000°" in info.group(1),
          "the move slider shows the tenth move (%s)" % (info.group(1) if info else None))
    image = screenshot(moved, "layer=1&" + CENTRED, "features-moved")
    box, (cx, cy), scale = view_of(image)
    head = [(x, y) for x, y in pixels_like(image, box, MARK, 40) if math.hypot(x + 0.5 - cx, y + 0.5 - (cy - 20 * scale)) < 6]
    check(len(head) > 30, "the head drawn at radius 20, angle 90 (%d pixels)" % len(head))

    # Feature colours: the perimeter at radius 20 in the first colour, the
    # infill at radius 10 in the second, with their names in the key.
    coloured = screenshot(page, "layer=1&colour=feature&travel=0&" + CENTRED, "features-coloured")
    check_ring(coloured, 20, "the perimeter in its feature colour", colour=FIRST_FEATURE, tolerance=60)
    check_ring(coloured, 10, "the infill in its feature colour", colour=SECOND_FEATURE, tolerance=60)
    key = re.search(r'<div id="feature-key"[^>]*>(.*?)</div>', dom(page, "layer=1&colour=feature"), re.S)
    check(key is not None and "Perimeter" in key.group(1) and "Infill" in key.group(1),
          "the feature colours' key names the slicer's types")

    # What the canvas writes, in order with its strokes: the scale bar in
    # millimetres, the band labels after the path, so that it cannot hide them.
    traced = with_script(page, "features-traced",
                         "const calls = []; const c = CanvasRenderingContext2D.prototype;"
                         "const fill = c.fillText, stroke = c.stroke;"
                         "c.fillText = function (t, x, y) { calls.push('T:' + t); return fill.apply(this, arguments); };"
                         "c.stroke = function () { calls.push('S:' + this.strokeStyle); return stroke.apply(this, arguments); };"
                         "window.dispatchEvent(new Event('resize'));"
                         "document.title = 'CALLS ' + calls.join('|') + ' END';")
    calls = html.unescape(re.search(r"CALLS (.*?) END", dom(traced, "layer=1&" + CENTRED)).group(1)).split("|")
    check(any(c.startswith("T:") and c.endswith(" mm") for c in calls), "the scale bar is in mm (%s)" % calls)
    extrusion = "S:#%02x%02x%02x" % EXTRUSION
    label = next((i for i, c in enumerate(calls) if c.startswith("T:speed band")), -1)
    check(extrusion in calls and label > max(i for i, c in enumerate(calls) if c == extrusion),
          "the band labels are drawn after the path")
    check("T:bed r 84.85" in calls, "the bed's circle is labelled with its radius")

    # The whole bed: the view spans the bed's radius (its corners, 84.85) with 5 % to spare.
    whole = with_script(page, "features-whole",
                        "document.dispatchEvent(new KeyboardEvent('keydown', {key: '0', bubbles: true}));"
                        "document.title = 'HASH ' + location.hash + ' END';")
    fields = hash_fields(html.unescape(re.search(r"HASH (.*?) END", dom(whole, "layer=1")).group(1)))
    check(abs(float(fields.get("radius", 0)) - 84.8528 * 1.05) < 0.01,
          "the whole bed is the bed's radius, not the print's (%s)" % fields)


def check_exact(page):
    """The header's options: the bed, no bands, the feeds lowered for the turntable."""
    image = screenshot(page, "layer=1&travel=0&" + CENTRED, "exact")
    box, (cx, cy), scale = view_of(image)
    # (The thin ring's edges, blended with the bed, take a wide tolerance,
    # which the blue ring's edges meet too: its colour is told by radius.)
    lowered = [(x, y) for x, y in pixels_like(image, box, TURN_LOWERED, 60)
               if abs(math.hypot(x + 0.5 - cx, y + 0.5 - cy) - 10 * scale) <= 3]
    angles = {int(math.degrees(math.atan2(cy - (y + 0.5), x + 0.5 - cx)) % 360) for x, y in lowered}
    check(len(angles) >= 350, "the ring at the turntable's limit in its colour all round (%d of 360 degrees)" % len(angles))
    check(not pixels_like(image, box, TURN_LOWERED, 25) or
          all(abs(math.hypot(x + 0.5 - cx, y + 0.5 - cy) - 10 * scale) <= 3 for x, y in pixels_like(image, box, TURN_LOWERED, 25)),
          "only the ring at the limit in the turntable's colour")
    plain = pixels_like(image, box, EXTRUSION, 40)
    check(plain and all(abs(math.hypot(x + 0.5 - cx, y + 0.5 - cy) - 20 * scale) <= 3 for x, y in plain),
          "the ring at the slicer's feed alone in the plain colour (%d pixels)" % len(plain))
    traced = with_script(page, "exact-traced",
                         "const calls = []; const c = CanvasRenderingContext2D.prototype; const fill = c.fillText;"
                         "c.fillText = function (t) { calls.push(t); return fill.apply(this, arguments); };"
                         "window.dispatchEvent(new Event('resize'));"
                         "document.title = 'CALLS ' + calls.join('|') + ' END';")
    calls = html.unescape(re.search(r"CALLS (.*?) END", dom(traced, "layer=1&" + CENTRED)).group(1)).split("|")
    check("bed r 40" in calls and not any(c.startswith(("speed band", "flow band")) for c in calls),
          "the bed's circle at --bed-radius and no override bands (%s)" % calls)


def main():
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    pages = {}
    for fixture in ("rings", "full_turn", "marks", "features", "exact"):
        gcode = os.path.join(work, fixture + ".gcode")
        shutil.copy(os.path.join(fixtures, fixture + ".gcode"), gcode)
        subprocess.run([orvane_view, gcode], check=True, capture_output=True)
        pages[fixture] = os.path.join(work, fixture + ".html")

    fragment = CENTRED
    first = screenshot(pages["rings"], "layer=1&" + fragment, "rings-layer-1")
    check_ring(first, 20, "layer 1")
    second = screenshot(pages["rings"], "layer=2&" + fragment, "rings-layer-2")
    check_ring(second, 10, "layer 2")
    # Without a view in the address, the page fits the print: the rings'
    # extrusion spans radius 20 about the centre, shown with 15 % to spare.
    fitted = screenshot(pages["rings"], "layer=2", "rings-fitted")
    check_ring(fitted, 10, "layer 2 fitted to the print", 20 * 1.15)
    # The pointer 100 pixels right of the canvas's centre: angle 0, X its radius.
    pointed = with_script(pages["rings"], "rings-pointer",
                          "const c = document.getElementById('bed'), r = c.getBoundingClientRect();"
                          "c.dispatchEvent(new PointerEvent('pointermove', {bubbles: true,"
                          " clientX: r.left + r.width / 2 + 100, clientY: r.top + r.height / 2}));"
                          "document.title = 'WIDTH ' + r.width + ' END';")
    shown = dom(pointed, CENTRED)
    readout = re.search(r'<div id="pointer">radius ([0-9.]+) · angle ([0-9.]+)° · X ([-0-9.]+) Y ([-0-9.]+)</div>', shown)
    check(readout is not None, "the pointer's radius, angle and X/Y are shown")
    if readout:
        width = float(re.search(r"WIDTH ([0-9.]+) END", shown).group(1))
        radius, angle, x, y = (float(v) for v in readout.groups())
        expected = 100 / (width / 2 / VIEW_RADIUS)
        check(abs(radius - expected) < 0.01 and angle == 0 and x == radius and y == 0,
              "the pointer's readout is where it points (%s; radius %.3f expected)" % (readout.groups(), expected))
    check(re.search(r"largest radius <b>20</b>", dom(pages["rings"], "")), "the summary gives the largest radius")
    check(list(first.getdata()) != list(second.getdata()), "the layer slider changes the picture")
    check("Z 0.4 " in dom(pages["rings"], "layer=2&" + fragment), "layer 2's information is shown")
    # A key press, as a user would step to the next layer.
    keyed = with_script(pages["rings"], "rings-keyed",
                        "document.dispatchEvent(new KeyboardEvent('keydown', {key: 'ArrowRight', bubbles: true}));")
    check("Z 0.4 " in dom(keyed, "layer=1"), "the right arrow key steps to layer 2")

    # Speed colours: the ring at radius 20 runs at 20·π/180 = 0.35 of its
    # feed (no original: its own), drawn in the slowest band's colour alone.
    speed = screenshot(pages["rings"], "layer=1&colour=speed&" + fragment, "rings-speed")
    # (Tolerances that tell the band's navy from the scale bar's dark grey,
    # and its edges, blended with the bed, from the plain extrusion's blue.)
    check_ring(speed, 20, "layer 1 in speed colours", colour=HALF_SPEED_OR_SLOWER, tolerance=30)
    box, _, _ = view_of(speed)
    check(not pixels_like(speed, box, EXTRUSION, 25), "in speed colours no extrusion is drawn in the plain colour")
    shown = dom(pages["rings"], "layer=1&colour=speed")
    legend = re.search(r'<div id="scale-box">.*?</div></div>', shown, re.S)
    check(legend is not None and "\u2264 0.5\u00d7" in legend.group(0) and "own feed" in legend.group(0),
          "the speed colours' legend is shown, against the file's own feed")
    check(re.search(r"print time \(planned cruise, no acceleration\) <b>[^<]*on the polar machine", shown),
          "the summary gives the print time")

    turn = screenshot(pages["full_turn"], "layer=1&" + fragment, "full-turn")
    box, (cx, cy), scale = view_of(turn)
    marked = pixels_like(turn, box, MARK, 40)
    # Marked half way round the turn, at (-20, 0).
    around = [(x, y) for x, y in marked if math.hypot(x - (cx - 20 * scale), y - cy) < 16]
    check(len(around) > 20, "a marked place drawn half way round the turn (%d pixels)" % len(around))
    listed = dom(pages["full_turn"], "layer=1")
    check("line 5: the angle turns by 360.0 degrees in one motion" in listed, "the marked place is listed")
    check('"markCount":1' in open(pages["full_turn"]).read(), "the summary counts one marked place")

    check_marks(pages["marks"])
    check_features(pages["features"])
    check_exact(pages["exact"])

    # A file without moves: a page that says so.
    empty = os.path.join(work, "empty.gcode")
    with open(empty, "w") as out:
        out.write("; Orvane Converter 1.141023a\nM104 S0\n")
    subprocess.run([orvane_view, empty], check=True, capture_output=True)
    shown = dom(os.path.join(work, "empty.html"), "")
    check("No moves in this file" in shown and "no layers" in shown and " of 0" not in shown,
          "a file without moves gives a page that says so")

    if failures:
        print("%d check(s) failed; the screenshots are kept in %s" % (len(failures), work))
        return 1
    shutil.rmtree(work, ignore_errors=True)
    print("browser test passed")
    return 0


sys.exit(main())
