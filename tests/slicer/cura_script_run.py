"""Runs the Cura script (cura/OrvaneConvert.py) as Cura's Post Processing
extension runs it: loaded as a module of the extension's package, on top of
Cura's own Script class, and given the G-code as Cura holds it, one string
per layer. What Cura imports that a display-less test cannot have (Uranium,
Qt) is stubbed; Script.py itself is Cura's.

    cura_script_run.py PLUGIN_DIR SCRIPT GCODE OUTPUT [SETTING=VALUE...]

writes the script's result, joined as Cura's writer joins it, to OUTPUT.
"""
import importlib.util
import re
import sys
import types


def stubUranium():
    class Signal:
        def __init__(self, *args, **kwargs):
            pass

        def connect(self, *args):
            pass

        def emit(self, *args):
            pass

    class Anything:
        def __init__(self, *args, **kwargs):
            pass

        def __getattr__(self, name):
            return Anything()

        def __call__(self, *args, **kwargs):
            return Anything()

    stubs = {
        "UM.Signal": {"Signal": Signal, "signalemitter": lambda cls: cls},
        "UM.i18n": {"i18nCatalog": Anything},
        "UM.Application": {"Application": Anything},
        "UM.Settings.ContainerFormatError": {"ContainerFormatError": Exception},
        "UM.Settings.ContainerStack": {"ContainerStack": Anything},
        "UM.Settings.InstanceContainer": {"InstanceContainer": Anything},
        "UM.Settings.DefinitionContainer": {"DefinitionContainer": Anything},
        "UM.Settings.ContainerRegistry": {"ContainerRegistry": Anything},
    }
    for name in ["UM", "UM.Settings"] + list(stubs):
        module = types.ModuleType(name)
        module.__dict__.update(stubs.get(name, {}))
        if name in ("UM", "UM.Settings"):
            module.__path__ = []
        sys.modules[name] = module


class SettingValues:
    """The one thing the script asks of its settings stack."""

    def __init__(self, values):
        self.values = values

    def getProperty(self, key, name):
        return self.values.get(key) if name == "value" else None


def loadScript(pluginDir, scriptPath):
    # The extension's package, without its __init__, which needs Qt.
    package = types.ModuleType("PostProcessingPlugin")
    package.__path__ = [pluginDir]
    sys.modules["PostProcessingPlugin"] = package
    import PostProcessingPlugin.Script  # noqa: F401  Cura's own base class
    # Named as the extension names the scripts it loads.
    found = importlib.util.spec_from_file_location(
        "PostProcessingPlugin.PostProcessingPlugin.OrvaneConvert", scriptPath)
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module.OrvaneConvert


def layers(gcode):
    """The G-code cut where Cura's list has its pieces: before each layer."""
    return [piece for piece in re.split(r"(?m)^(?=;LAYER:)", gcode) if piece]


def main():
    pluginDir, scriptPath, gcodePath, outputPath = sys.argv[1:5]
    values = {}
    for setting in sys.argv[5:]:
        key, value = setting.split("=", 1)
        values[key] = {"true": True, "false": False}.get(value, value)
    stubUranium()
    scriptClass = loadScript(pluginDir, scriptPath)
    script = scriptClass()
    if not issubclass(scriptClass, sys.modules["PostProcessingPlugin.Script"].Script):
        sys.exit("OrvaneConvert is not a Script")
    settings = script.getSettingData()
    assert settings["key"] == "OrvaneConvert" and "orvane_path" in settings["settings"]
    script._stack = SettingValues(values)
    with open(gcodePath, encoding="utf-8", newline="") as f:
        data = layers(f.read())
    result = script.execute(data)
    if not isinstance(result, list) or not all(isinstance(piece, str) for piece in result):
        sys.exit("execute must return a list of strings")
    with open(outputPath, "w", encoding="utf-8", newline="") as f:
        f.write("".join(result))


main()
