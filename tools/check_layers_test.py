#!/usr/bin/env python3
"""The include check on small trees laid out like ours, with the project's own layer list."""

import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
CHECK = os.path.join(HERE, "check_layers.py")
LAYERS = os.path.join(HERE, "layers.txt")

sys.dont_write_bytecode = True  # the source tree stays as it was
sys.path.insert(0, HERE)
import check_layers  # noqa: E402


class Tree:
    """A throw-away source root holding the given files."""

    def __init__(self, files):
        self._dir = tempfile.TemporaryDirectory()
        self.root = self._dir.name
        for path, text in files.items():
            full = os.path.join(self.root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="utf-8") as out:
                out.write(text)

    def check(self, layers=LAYERS):
        run = subprocess.run([sys.executable, CHECK, "--root", self.root, "--layers", layers],
                             capture_output=True, text=True, check=False)
        return run.returncode, run.stdout.splitlines(), run.stderr

    def close(self):
        self._dir.cleanup()


def includes(*paths):
    return "".join(f'#include "{path}"\n' for path in paths)


class ProjectLayerList(unittest.TestCase):
    def test_levels_follow_the_layer_order(self):
        with open(LAYERS, encoding="utf-8") as listing:
            layers = check_layers.Layers(listing.read(), LAYERS)
        order = ["engine", "services", "qz", "app", "photos", "world", "hud", "main", "host"]
        levels = [layers.level_of[name] for name in order]
        self.assertEqual(levels, sorted(levels))
        self.assertEqual(len(set(levels)), len(levels))
        self.assertEqual(layers.level_of["world"], layers.level_of["screens"])
        self.assertEqual(layers.level_of["hud"], layers.level_of["preview"])
        self.assertEqual(layers.layer_of("main/Main.h"), "main")
        self.assertEqual(layers.layer_of("app/Enumerations.h"), "app")
        self.assertIsNone(layers.layer_of("tests/engine_core/SceneTest.cpp"))
        self.assertEqual(layers.free, ["tests/", "bench/"])


class LongestPath(unittest.TestCase):
    def test_a_single_file_wins_over_the_folder_around_it(self):
        layers = check_layers.Layers("app: app/\ntop: app/Top.h app/Top.cpp\n", "layers.txt")
        self.assertEqual(layers.layer_of("app/Top.h"), "top")
        self.assertEqual(layers.layer_of("app/Top.cpp"), "top")
        self.assertEqual(layers.layer_of("app/Topmost.h"), "app")
        self.assertEqual(layers.layer_of("app/Enumerations.h"), "app")


class IncludeCheck(unittest.TestCase):
    def run_tree(self, files):
        tree = Tree(files)
        self.addCleanup(tree.close)
        return tree.check()

    def test_includes_of_the_own_layer_and_lower_ones_pass(self):
        code, out, _ = self.run_tree({
            "engine/core/Log.h": "",
            "services/Services.h": includes("engine/core/Log.h"),
            "photos/PlayerData.h": includes("app/Enumerations.h", "qz/utils/Helper.h", "services/Services.h"),
            "app/Enumerations.h": "",
            "hud/Hud.cpp": includes("world/World.h", "screens/Screen.h", "photos/PlayerData.h"),
            "world/World.cpp": includes("photos/PlayerData.h", "app/Enumerations.h"),
            "screens/ScreenManager.cpp": includes("photos/PlayerData.h"),
            "preview/Preview.cpp": includes("world/World.h"),
            "main/Main.cpp": includes("main/Main.h", "hud/Hud.h", "preview/Preview.h", "app/Enumerations.h"),
            "host/main.cpp": includes("main/Main.h", "engine/core/Log.h"),
            "tests/engine_core/Test.cpp": includes("main/Main.h", "host/Flags.h", "support/TempDir.h"),
            "bench/frame.cpp": includes("hud/Hud.h", "preview/Preview.h"),
        })
        self.assertEqual((code, out), (0, []))

    def test_each_include_above_its_layer_is_named_with_file_and_line(self):
        code, out, err = self.run_tree({
            "engine/core/Time.cpp": includes("engine/core/Time.h") + "\n" + includes("photos/PlayerData.h"),
            "qz/utils/Events.h": "  #  include \"app/ConstantsEvent.h\"  // spaced out\n",
            "app/Cloud.h": includes("main/Main.h"),
            "hud/Hud.cpp": includes("preview/Preview.h"),
            "preview/Wheel.inc": includes("hud/Hud.h"),
            "world/World.cpp": includes("main/Main.h"),
            "world/WorldFlow.cpp": includes("screens/ScreenManager.h"),
            "screens/ScreenIntro.cpp": includes("world/World.h"),
            "main/Main.cpp": includes("host/Hosts.h"),
        })
        self.assertEqual(code, 1)
        self.assertEqual(sorted(out), sorted([
            'engine/core/Time.cpp:3: #include "photos/PlayerData.h": engine may not include photos (a higher layer)',
            'qz/utils/Events.h:1: #include "app/ConstantsEvent.h": qz may not include app (a higher layer)',
            'app/Cloud.h:1: #include "main/Main.h": app may not include main (a higher layer)',
            'hud/Hud.cpp:1: #include "preview/Preview.h": hud may not include preview (its sibling layer)',
            'preview/Wheel.inc:1: #include "hud/Hud.h": preview may not include hud (its sibling layer)',
            'world/World.cpp:1: #include "main/Main.h": world may not include main (a higher layer)',
            'world/WorldFlow.cpp:1: #include "screens/ScreenManager.h": world may not include screens (its sibling layer)',
            'screens/ScreenIntro.cpp:1: #include "world/World.h": screens may not include world (its sibling layer)',
            'main/Main.cpp:1: #include "host/Hosts.h": main may not include host (a higher layer)',
        ]))
        self.assertIn("9 include(s)", err)

    def test_an_include_next_to_the_file_counts_where_it_lands(self):
        code, out, _ = self.run_tree({
            "engine/core/Time.cpp": includes("Time.h", "../../photos/PlayerData.h"),
            "engine/core/Time.h": "",
            "photos/PlayerData.h": "",
        })
        self.assertEqual(code, 1)
        self.assertEqual(out, ['engine/core/Time.cpp:2: #include "../../photos/PlayerData.h": '
                               'engine may not include photos (a higher layer)'])

    def test_quoted_headers_that_are_none_of_ours_are_not_judged(self):
        code, out, _ = self.run_tree({"engine/render/Png.cpp": includes("stb_image.h", "glad/gl.h")})
        self.assertEqual((code, out), (0, []))

    def test_an_unreadable_layer_list_stops_the_check(self):
        tree = Tree({"engine/core/Log.h": "", "layers.txt": "engine engine/\n"})
        self.addCleanup(tree.close)
        code, out, err = tree.check(os.path.join(tree.root, "layers.txt"))
        self.assertEqual(code, 2)
        self.assertEqual(out, [])
        self.assertIn("expected 'name: path ...'", err)


if __name__ == "__main__":
    unittest.main()
