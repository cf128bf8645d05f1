"""The Cura script's export, apart from Cura: two exports at once, a path
that cannot be encoded, and failures of every kind end in G-code that moves
nothing, never the unconverted text.

    cura_script_test.py ORVANE SCRIPT
"""
import importlib.util
import os
import shutil
import sys
import tempfile
import threading
import types


def loadScript(scriptPath):
    # The script's one import of Cura: its base class, reduced to the
    # settings it reads.
    package = types.ModuleType("PostProcessingPlugin")
    package.__path__ = []
    script = types.ModuleType("PostProcessingPlugin.Script")

    class Script:
        def __init__(self):
            self.values = {}

        def getSettingValueByKey(self, key):
            return self.values.get(key)

    script.Script = Script
    sys.modules["PostProcessingPlugin"] = package
    sys.modules["PostProcessingPlugin.Script"] = script
    found = importlib.util.spec_from_file_location("PostProcessingPlugin.scripts.OrvaneConvert", scriptPath)
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


def print_of(radius):
    lines = ["G28", "G1 X%d Y0 E1 ; export %d" % (radius, radius)]
    lines += ["G1 X%d Y%d E%d" % (radius, k, k + 2) for k in range(1, 200)]
    return ["\n".join(lines) + "\n"]


def movesNothing(result):
    text = "".join(result)
    text.encode("utf-8")  # Cura saves it as UTF-8
    return all(line.startswith(";") or line.startswith("M117") for line in text.splitlines())


def main():
    orvane, scriptPath = sys.argv[1:3]
    module = loadScript(scriptPath)
    failures = []

    def check(condition, what):
        if not condition:
            failures.append(what)

    def script(program=orvane):
        s = module.OrvaneConvert()
        s.values = {"orvane_path": program, "keep_comments": True}
        return s

    cache = tempfile.mkdtemp()
    try:
        os.environ["XDG_CACHE_HOME"] = cache
        folder = os.path.join(cache, "orvane", "cura")
        # Two exports at once: each gets its own conversion back.
        results = {}

        def export(radius):
            results[radius] = script().execute(print_of(radius))

        threads = [threading.Thread(target=export, args=(radius,)) for radius in (10, 20, 30, 40)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        for radius, result in results.items():
            text = "".join(result)
            check(text.startswith("; Orvane Converter"), "export %d not converted: %s" % (radius, text[:200]))
            check(("; export %d" % radius) in text, "export %d holds another export's G-code" % radius)
            for other in results:
                check(other == radius or ("; export %d" % other) not in text,
                      "export %d holds export %d's G-code" % (radius, other))
        check(sorted(os.listdir(folder)) == ["cura-export.bak"], "left in the cache: %s" % os.listdir(folder))

        # Failures of every kind: orvane missing or failing, a converted file
        # gone or not text, a folder that cannot be made or a path that
        # cannot be encoded.
        fake = os.path.join(cache, "fake-orvane")

        def fakeOrvane(body):
            # $file: the last argument, the export's path.
            with open(fake, "w") as f:
                f.write("#!/bin/sh\nfor file; do :; done\n" + body + "\n")
            os.chmod(fake, 0o755)
            return fake

        cases = [
            ("no orvane there", lambda: script("/nonexistent/orvane")),
            ("orvane fails", lambda: script("/bin/false")),
            ("the converted file removed", lambda: script(fakeOrvane('rm -f "$file"'))),
            ("the converted file not UTF-8", lambda: script(fakeOrvane("printf '\\377\\376' > \"$file\""))),
        ]
        for name, make in cases:
            result = make().execute(print_of(50))
            check(movesNothing(result), "%s: %s" % (name, "".join(result)[:300]))
        original = module.exportFolder
        for name, folderOf in [("a path that cannot be encoded", lambda: os.path.join(cache, "lone \ud800 surrogate")),
                               ("a folder that is a file", lambda: fake)]:
            module.exportFolder = folderOf
            result = script().execute(print_of(50))
            check(movesNothing(result), "%s: %s" % (name, "".join(result)[:300]))
            module.exportFolder = original
    finally:
        shutil.rmtree(cache, ignore_errors=True)
    for failure in failures:
        print(failure)
    sys.exit(1 if failures else 0)


main()
