"""Every command of the README and of doc/*.md, run as written: each line
of a ```sh block, in the order the files give them (the README first), in
one scratch folder that stands in for the source tree.

    commands_test.py SOURCE BUILD

What the commands name is mapped, not rewritten: `/tmp/` is a folder of the
scratch one (as the README's screenshot does), and so is the install's
prefix `/usr/local`; `~` is its home, `build/` the BUILD folder, and
`/usr/share/cura/` Cura's files where they are. The Debian package is
looked at and not installed (apt-get is a stand-in); xdg-open is a stand-in that checks the
page exists; scripts/build with no argument stands for BUILD, already
built. The user's build/install_manifest.txt is put back afterwards.
Commands that scripts/test or CI run themselves, or that take minutes,
are listed in ELSEWHERE and reported, not run; any other command that
fails, fails the test.
"""
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile

source, build = (os.path.abspath(a) for a in sys.argv[1:3])

# Commands run elsewhere, and where.
ELSEWHERE = {
    "scripts/test": "the suite this test is part of (.ci/run runs it)",
    "bench/run.sh": "the benchmark: minutes and 400 MB of prints; bench/run.sh checks its own reference",
    "scripts/build --windows": "scripts/test-windows, with ORVANE_WITH_WINDOWS=1 (as .ci/run)",
}

STANDINS = {
    "xdg-open": '[ -f "$1" ] || { echo "xdg-open: no page $1" >&2; exit 1; }; echo "opened $1"',
    # apt-get install ./x.deb: the package is there and holds the programs;
    # remove: nothing to remove, since nothing was installed.
    "apt-get": 'case "$1" in install) shift; for deb in "$@"; do dpkg-deb -c "$deb" | grep -q "/usr/bin/orvane$"'
               ' || { echo "apt-get: $deb lacks orvane" >&2; exit 1; }; done;; remove) ;; *) exit 1;; esac',
}


def cura_files():
    for root in ("/", "/opt/orvane-tests/cura/"):
        if os.path.isfile(root + "usr/share/cura/resources/definitions/fdmprinter.def.json"):
            return root + "usr/share/cura/"
    return None


def blocks(path):
    text = open(path).read()
    return [line for block in re.findall(r"```sh\n(.*?)```", text, re.S) for line in block.splitlines() if line.strip()]


def cylinder_stl(path):
    import math
    facets = []
    for i in range(24):
        a, b = 2 * math.pi * i / 24, 2 * math.pi * (i + 1) / 24
        p, q = (8 * math.cos(a), 8 * math.sin(a)), (8 * math.cos(b), 8 * math.sin(b))
        facets += [((0, 0, 0), (q[0], q[1], 0), (p[0], p[1], 0)), ((0, 0, 2), (p[0], p[1], 2), (q[0], q[1], 2)),
                   ((p[0], p[1], 0), (q[0], q[1], 0), (q[0], q[1], 2)), ((p[0], p[1], 0), (q[0], q[1], 2), (p[0], p[1], 2))]
    with open(path, "w") as out:
        out.write("solid c\n")
        for f in facets:
            out.write("facet normal 0 0 0\n outer loop\n" + "".join("  vertex %f %f %f\n" % v for v in f) +
                      " endloop\nendfacet\n")
        out.write("endsolid c\n")


def main():
    work = tempfile.mkdtemp(prefix="orvane-commands-")
    manifest = os.path.join(build, "install_manifest.txt")
    saved = open(manifest, "rb").read() if os.path.exists(manifest) else None
    failures, ran, skipped = [], 0, []
    try:
        tree, home, tmp, bin_dir, root = (os.path.join(work, d) for d in ("tree", "home", "tmp", "bin", "root"))
        for d in (tree, home, tmp, bin_dir, os.path.join(tree, "scripts")):
            os.makedirs(d)
        for name in ("examples", "cura", "doc", "bench", "fuzz", "view", "tests"):
            os.symlink(os.path.join(source, name), os.path.join(tree, name))
        os.symlink(build, os.path.join(tree, "build"))
        with open(os.path.join(tree, "scripts", "build"), "w") as out:
            out.write('#!/bin/sh\n[ $# -eq 0 ] || { echo "scripts/build $*: not a stand-in" >&2; exit 1; }\n')
        for name, script in STANDINS.items():
            with open(os.path.join(bin_dir, name), "w") as out:
                out.write("#!/bin/bash\n" + script + "\n")
        for name in ("orvane", "orvane-view"):
            os.symlink(os.path.join(build, name), os.path.join(bin_dir, name))
        os.chmod(os.path.join(tree, "scripts", "build"), 0o755)
        for name in STANDINS:
            os.chmod(os.path.join(bin_dir, name), 0o755)
        # What the docs' later commands start from: a part for CuraEngine,
        # and a print saved from Cura with its original in Cura's cache.
        cylinder_stl(os.path.join(tmp, "part.stl"))
        os.makedirs(os.path.join(home, "prints"))
        os.makedirs(os.path.join(home, ".cache", "orvane", "cura"))
        shutil.copy(os.path.join(source, "examples", "square.gcode"), os.path.join(home, "prints", "part.gcode"))
        subprocess.run([os.path.join(build, "orvane"), "--exact", "part.gcode"], cwd=os.path.join(home, "prints"),
                       check=True, capture_output=True)
        shutil.move(os.path.join(home, "prints", "part.bak"),
                    os.path.join(home, ".cache", "orvane", "cura", "cura-export.bak"))
        env = dict(os.environ, HOME=home, PATH=bin_dir + ":" + os.environ.get("PATH", "/usr/bin:/bin"))
        cura = cura_files()
        documents = [os.path.join(source, "README.md")] + sorted(glob.glob(os.path.join(source, "doc", "*.md")))
        for document in documents:
            for command in blocks(document):
                where = os.path.relpath(document, source)
                if command in ELSEWHERE:
                    skipped.append("%s: %s (run by %s)" % (where, command, ELSEWHERE[command]))
                    continue
                if "CuraEngine" in command and (cura is None or shutil.which("CuraEngine") is None):
                    skipped.append("%s: %s (CuraEngine or Cura's definitions not installed)" % (where, command))
                    continue
                mapped = command.replace("/tmp/", tmp + "/").replace("--prefix /usr/local", "--prefix " + root + "/usr/local")
                if cura is not None:
                    mapped = mapped.replace("/usr/share/cura/", cura)
                result = subprocess.run(["bash", "-c", mapped], cwd=tree, env=env, capture_output=True, text=True)
                ran += 1
                if result.returncode != 0:
                    failures.append("%s: %s\n  exit %d: %s" % (where, command, result.returncode,
                                                                (result.stdout + result.stderr).strip()[-800:]))
        # The README's install and uninstall leave nothing behind.
        if os.path.isdir(root):
            left = [os.path.join(d, f) for d, _, files in os.walk(root) for f in files]
            if left:
                failures.append("the uninstall left %s" % left)
        else:
            failures.append("no command installed anything")
    finally:
        if saved is None:
            if os.path.exists(manifest):
                os.remove(manifest)
        else:
            open(manifest, "wb").write(saved)
        shutil.rmtree(work, ignore_errors=True)
    for s in skipped:
        print("not run here: " + s)
    for f in failures:
        print("FAILED: " + f)
    if failures:
        return 1
    print("ran %d commands of the README and doc/ as written" % ran)
    return 0


sys.exit(main())
