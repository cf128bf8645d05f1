# A post-processing script for Cura's Post Processing extension: the G-code
# Cura is about to save is converted by the installed orvane for a printer
# whose X axis is a radius and whose Y axis is an angle.
#
# Copyright (c) 2026 orvane maintainers. Published under the MIT licence, as
# orvane is (its LICENSE file); Cura loads it as a script of its own.
#
# Cura finds it in a "scripts" folder of its resources: the Debian package
# puts it in /usr/share/cura/resources/scripts; for any other Cura, copy it
# into the scripts folder of Cura's data folder, such as
# ~/.local/share/cura/4.13/scripts on Linux (on Windows and macOS, of the
# folder Help -> Show Configuration Folder opens), and restart Cura. Then Extensions -> Post Processing -> Modify G-Code -> Add a
# script -> "Orvane polar conversion".
#
# On Windows: Help -> Show Configuration Folder opens
# %APPDATA%\cura\<version>; copy this file into its "scripts" folder (make
# it if it is missing). The program's path defaults to orvane.exe in
# C:\Program Files\orvane, where the zip's folder is best unpacked; set
# "orvane program" to wherever it is.
#
# The G-code goes to orvane through a file in ~/.cache/orvane/cura
# ($XDG_CACHE_HOME/orvane/cura), whose backup, cura-export.bak, keeps the
# last export's original there until the next export replaces it.
import json
import os
import subprocess
import tempfile

from ..Script import Script

EXPORT_NAME = "cura-export.gcode"
# Where the Debian package, or on Windows the zip unpacked as its note says, puts it.
DEFAULT_PROGRAM = r"C:\Program Files\orvane\orvane.exe" if os.name == "nt" else "/usr/bin/orvane"


def exportFolder():
    cache = os.environ.get("XDG_CACHE_HOME") or os.path.join(os.path.expanduser("~"), ".cache")
    return os.path.join(cache, "orvane", "cura")


def showInCura(text):
    """Tells the user in Cura's window, when there is one."""
    try:
        from UM.Message import Message
        Message(text, title="Orvane polar conversion").show()
    except Exception:
        pass


class OrvaneConvert(Script):
    def getSettingDataString(self):
        return """{
            "name": "Orvane polar conversion",
            "key": "OrvaneConvert",
            "metadata": {},
            "version": 2,
            "settings": {
                "orvane_path": {
                    "label": "orvane program",
                    "description": "The full path of the installed orvane: /usr/bin/orvane from the Debian package, /usr/local/bin/orvane from an install into /usr/local, C:\\\\Program Files\\\\orvane\\\\orvane.exe on Windows.",
                    "type": "str",
                    "default_value": "%s"
                },
                "exact": {
                    "label": "Exact motion",
                    "description": "Convert with --exact: segments placed by the path and a feed per segment, so that the head keeps the slicer's path and speed (recommended; off gives the older default mode).",
                    "type": "bool",
                    "default_value": true
                },
                "keep_comments": {
                    "label": "Keep comments",
                    "description": "Convert with --keep-comments: Cura's layer and time comments stay in the file for print hosts and printer screens.",
                    "type": "bool",
                    "default_value": false
                }
            }
        }""" % json.dumps(DEFAULT_PROGRAM)[1:-1]

    def setting(self, key, default):
        value = self.getSettingValueByKey(key)
        return default if value is None else value

    def commandLine(self, path):
        words = [self.setting("orvane_path", DEFAULT_PROGRAM)]
        if self.setting("exact", True):
            words.append("--exact")
        if self.setting("keep_comments", False):
            words.append("--keep-comments")
        return words + ["--", path]

    def execute(self, data):
        # Whatever goes wrong, Cura must not save the unconverted G-code: a
        # polar printer would run its Cartesian moves.
        path = None
        try:
            folder = exportFolder()
            os.makedirs(folder, exist_ok=True)
            path = exclusiveExport(folder)
            with open(path, "w", encoding="utf-8", newline="") as export:
                export.write("".join(data))
            run = subprocess.run(self.commandLine(path), stdout=subprocess.PIPE,
                                 stderr=subprocess.STDOUT, encoding="utf-8", errors="replace")
            if run.returncode != 0:
                return self.failed(run.stdout.strip(), path)
            with open(path, encoding="utf-8", newline="") as converted:
                text = converted.read()
            keepLastOriginal(path, folder)
            os.remove(path)
        except Exception as error:
            return self.failed("%s: %s" % (type(error).__name__, error), path)
        # orvane's notes (a print off the centre) are worth a look.
        notes = [line for line in run.stdout.splitlines() if line.startswith("Note: ")]
        if notes:
            showInCura("\n".join(notes))
        return [text]

    def failed(self, reason, path):
        """G-code that moves nothing, saying why: an unconverted file would
        send a polar printer's axes to Cartesian coordinates."""
        message = printable("orvane could not convert the G-code: " + reason)
        where = printable("; The unconverted G-code is in " + path) if path else "; No G-code was written"
        showInCura(message + "\n" + where[2:])
        lines = ["; " + line for line in message.splitlines()]
        lines.append(where)
        lines.append("M117 Orvane conversion failed")
        return ["\n".join(lines) + "\n"]


def exclusiveExport(folder):
    """A new file of this export's own: two exports at once never share one.
    Its name ends in ".gcode", so that its backup is its own too."""
    descriptor, path = tempfile.mkstemp(prefix=EXPORT_NAME[:-len(".gcode")] + "-", suffix=".gcode", dir=folder)
    os.close(descriptor)
    return path


def keepLastOriginal(path, folder):
    """The export's backup becomes cura-export.bak, the last export's
    original, in one step: an export at the same moment replaces it whole."""
    backup = path[:-5] + "bak"
    os.replace(backup, os.path.join(folder, EXPORT_NAME[:-5] + "bak"))


def printable(text):
    """Text Cura can show and save: a path it cannot encode (a lone
    surrogate) is given with a mark in place of what cannot be."""
    return text.encode("utf-8", "replace").decode("utf-8")
