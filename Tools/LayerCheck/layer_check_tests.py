"""Tests of the layering check: the tree passes, and each kind of fault it exists for fails.

Run from this folder: python3 -B -m unittest layer_check_tests
The tree's CMake manifest is taken from ORVEX_LIBRARY_MANIFEST when set.
"""

import os
import subprocess
import sys
import tempfile
import textwrap
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
CHECK = os.path.join(HERE, "layer_check.py")
ROOT = os.path.abspath(os.path.join(HERE, "..", ".."))


def run_check(*arguments):
    result = subprocess.run([sys.executable, "-B", CHECK] + list(arguments), capture_output=True, text=True)
    return result.returncode, result.stdout + result.stderr


# A small tree of its own: two libraries, a lower and an upper, with test support.
SMALL_PLAN = textwrap.dedent("""\
    # Plan

    ## Libraries

    | library | uses | group | tests also use |
    |---|---|---|---|
    | `low` | — | — | — |
    | `high` | `low` | — | — |

    ## Components

    | component | library | folders | uses |
    |---|---|---|---|
    | `base` | `low` | `Runtime/Base` | — |
    | `top` | `high` | `Runtime/Top` | `base` |
    | `testing` | test support of `low` | `Runtime/Base/Testing` | `base` |
    """)


class SmallTree:
    def __init__(self, plan=SMALL_PLAN, files=None):
        self.folder = tempfile.TemporaryDirectory()
        self.root = self.folder.name
        self.write("ARCHITECTURE.md", plan)
        default = {
            "Runtime/Base/Base.h": "#pragma once\n",
            "Runtime/Base/Testing/Helper.h": '#include "Runtime/Base/Base.h"\n',
            "Runtime/Base/BaseTests.cpp": '#include "Runtime/Base/Testing/Helper.h"\n',
            "Runtime/Top/Top.cpp": '#include "Runtime/Base/Base.h"\n#include <vector>\n',
        }
        for path, text in (files if files is not None else default).items():
            self.write(path, text)

    def write(self, path, text):
        full = os.path.join(self.root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as stream:
            stream.write(text)

    def check(self, *arguments):
        return run_check("--root", self.root, *arguments)

    def close(self):
        self.folder.cleanup()


class TheTree(unittest.TestCase):
    def manifest_arguments(self):
        manifest = os.environ.get("ORVEX_LIBRARY_MANIFEST")
        return ["--manifest", manifest] if manifest else []

    def test_follows_the_plan(self):
        status, output = run_check("--root", ROOT, *self.manifest_arguments())
        self.assertEqual(0, status, output)

    def test_a_wrong_include_fails_with_its_place_and_the_two_components(self):
        status, output = run_check("--root", ROOT, "--inject",
                                   'Runtime/Core/Kernel/Memory/Wrong.cpp=// fine\\n#include "Runtime/Objects/BaseClasses/Object.h"')
        self.assertEqual(1, status, output)
        self.assertIn("Runtime/Core/Kernel/Memory/Wrong.cpp:2: includes Runtime/Objects/BaseClasses/Object.h: "
                      "kernel (orvex_kernel) may not use objects (orvex_base_classes)", output)

    def test_the_object_model_may_not_reach_into_scenes(self):
        status, output = run_check("--root", ROOT, "--inject",
                                   'Runtime/Objects/GameObject/Transform/Wrong.cpp=#include "Runtime/Objects/Scenes/Scene.h"')
        self.assertEqual(1, status, output)
        self.assertIn("game-objects (orvex_game_objects) may not use scenes (orvex_scenes)", output)

    def test_library_code_may_not_use_test_support(self):
        status, output = run_check("--root", ROOT, "--inject",
                                   'Runtime/Objects/Loading/Wrong.cpp=#include "Runtime/Objects/Testing/ObjectTestSupport.h"')
        self.assertEqual(1, status, output)
        self.assertIn("may not use objects-testing", output)

    def test_tests_may_use_their_group_and_test_support(self):
        status, output = run_check("--root", ROOT, "--inject",
                                   'Runtime/Objects/Serialize/WrongTests.cpp=#include "Runtime/Objects/Scenes/Scene.h"\\n'
                                   '#include "Runtime/Objects/Testing/ObjectTestSupport.h"')
        self.assertEqual(0, status, output)

    def test_includes_in_a_form_that_slips_past_the_views_fail(self):
        cases = [
            # (the include line, what the check says)
            ('#include "../../GfxDevice/GfxDeviceTypes.h"', "a relative include"),
            ('#include "./Memory.h"', "a relative include"),
            ('#include "Memory.h"', "a relative include: name the header by its path from the repository root "
                                    "(Runtime/Core/Kernel/Memory/Memory.h)"),
            ('#include "Runtime/Core/Kernel/Memory/../Logging/LogAssert.h"', "a relative include"),
            ("#include <Runtime/Objects/BaseClasses/Object.h>", "included with quotes"),
            ("#include <Runtime/Core/Kernel/Memory/NoSuchHeader.h>", "included with quotes"),
        ]
        for line, message in cases:
            with self.subTest(line=line):
                status, output = run_check("--root", ROOT, "--inject", "Runtime/Core/Kernel/Memory/Wrong.cpp=" + line)
                self.assertEqual(1, status, output)
                self.assertIn("Runtime/Core/Kernel/Memory/Wrong.cpp:1: includes ", output)
                self.assertIn(message, output)

    def test_system_headers_in_angle_brackets_pass(self):
        status, output = run_check("--root", ROOT, "--inject",
                                   "Runtime/Core/Kernel/Memory/Fine.cpp=#include <vector>\n#include <gtest/gtest.h>")
        self.assertEqual(0, status, output)

    def test_a_folder_outside_every_component_fails(self):
        status, output = run_check("--root", ROOT, "--inject", "Runtime/Nowhere/New.cpp=int x;")
        self.assertEqual(1, status, output)
        self.assertIn("Runtime/Nowhere/New.cpp: its folder Runtime/Nowhere is in no component", output)


class ASmallTree(unittest.TestCase):
    def setUp(self):
        self.tree = None

    def tearDown(self):
        if self.tree is not None:
            self.tree.close()

    def make(self, **arguments):
        self.tree = SmallTree(**arguments)
        return self.tree

    def test_passes_as_planned(self):
        status, output = self.make().check()
        self.assertEqual(0, status, output)

    def test_a_lower_library_including_a_higher_one_fails(self):
        tree = self.make()
        tree.write("Runtime/Base/Base.cpp", '#include "Runtime/Top/Top.h"\n')
        tree.write("Runtime/Top/Top.h", "#pragma once\n")
        status, output = tree.check()
        self.assertEqual(1, status, output)
        self.assertIn("Runtime/Base/Base.cpp:1: includes Runtime/Top/Top.h: base (low) may not use top (high)", output)

    def test_a_cycle_in_the_plan_is_refused(self):
        plan = SMALL_PLAN.replace("| `base` | `low` | `Runtime/Base` | — |", "| `base` | `low` | `Runtime/Base` | `top` |")
        status, output = self.make(plan=plan).check()
        self.assertEqual(2, status, output)
        self.assertIn("cycle", output)

    def test_a_component_using_a_library_its_library_may_not_use_is_refused(self):
        plan = SMALL_PLAN.replace("| `high` | `low` | — | — |", "| `high` | — | — | — |")
        status, output = self.make(plan=plan).check()
        self.assertEqual(2, status, output)
        self.assertIn("component top of high uses base of low, which high may not use", output)

    def test_a_cmake_library_linking_past_its_row_fails(self):
        tree = self.make()
        tree.write("manifest.txt", "low Runtime/Base high\nhigh Runtime/Top low\n")
        status, output = tree.check("--manifest", os.path.join(tree.root, "manifest.txt"))
        self.assertEqual(1, status, output)
        self.assertIn("CMake library low links high, which ARCHITECTURE.md does not let it use", output)

    def test_a_cmake_library_building_another_librarys_folder_fails(self):
        tree = self.make()
        tree.write("manifest.txt", "group all high,low\nlow Runtime/Base,Runtime/Top \nhigh Runtime/Top all\n")
        status, output = tree.check("--manifest", os.path.join(tree.root, "manifest.txt"))
        self.assertEqual(1, status, output)
        self.assertIn("CMake library low builds folder Runtime/Top, which ARCHITECTURE.md gives to high", output)

    def test_a_library_must_be_one_folder_without_other_libraries_inside(self):
        plan = SMALL_PLAN.replace("| `top` | `high` | `Runtime/Top` | `base` |",
                                  "| `top` | `high` | `Runtime/Top` | `base` |\n| `inner` | `high` | `Runtime/Base/Inner` | `base` |"
                                  "\n| `apart` | `high` | `Runtime/Apart` | `base` |"
                                  "\n| `hub` | `high` | `Runtime/Hub` | `base` |"
                                  "\n| `hub-one` | `high` | `Runtime/Hub/One` | `base` |"
                                  "\n| `hub-two` | `high` | `Runtime/Hub/Two` | `base` |")
        cases = [
            # (manifest, the fault, or None when it passes)
            ("low Runtime/Base \nhigh Runtime/Top low\n", None),
            ("low Runtime/Base \nhigh Runtime/Top,Runtime/Apart low\n",
             "CMake library high is not one folder: Runtime/Apart and Runtime/Top"),
            ("low Runtime/Base \nhigh Runtime/Base/Inner low\n",
             "CMake library low has other libraries inside its folder Runtime/Base: high (Runtime/Base/Inner)"),
            # The library's own test support may sit inside it.
            ("low Runtime/Base \nlow_testing Runtime/Base/Testing low\n", None),
            # Sources only in subfolders: the plan's folder of the library holds them all.
            ("low Runtime/Base \nhigh Runtime/Hub/One,Runtime/Hub/Two low\n", None),
            ("low Runtime/Base \nhigh Runtime/Hub/One,Runtime/Apart low\n",
             "CMake library high is not one folder: Runtime/Apart and Runtime/Hub/One"),
        ]
        tree = self.make(plan=plan.replace("| `testing` | test support of `low` |",
                                           "| `testing` | `low_testing`, test support of `low` |")
                         .replace("| `high` | `low` | — | — |", "| `high` | `low` | — | — |\n| `low_testing` | `low` | — | — |"))
        tree.write("Runtime/Apart/Apart.h", "#pragma once\n")
        tree.write("Runtime/Base/Inner/Inner.h", "#pragma once\n")
        for manifest, fault in cases:
            with self.subTest(manifest=manifest):
                tree.write("manifest.txt", manifest)
                status, output = tree.check("--manifest", os.path.join(tree.root, "manifest.txt"))
                if fault is None:
                    self.assertEqual(0, status, output)
                else:
                    self.assertEqual(1, status, output)
                    self.assertIn(fault, output)

    def test_a_library_listed_as_of_several_folders_must_still_be(self):
        tree = self.make(plan=SMALL_PLAN + "\nLibraries still of several folders: `high`\n")
        tree.write("manifest.txt", "low Runtime/Base \nhigh Runtime/Top low\n")
        status, output = tree.check("--manifest", os.path.join(tree.root, "manifest.txt"))
        self.assertEqual(1, status, output)
        self.assertIn("CMake library high is one folder now", output)

    def test_the_event_table_must_match_the_event_list(self):
        events = ("#define ORVEX_GLOBAL_CALLBACKS(X, XA) \\\n    X(0, first, (), \"\") \\\n"
                  "    XA(1, many, 3, (int), \"\") \\\n    X(4, last, (), \"\")\n")
        table = ("\n## Engine events\n\n| # | event | run by | listened to by |\n|---|---|---|---|\n"
                 "| 0 | `first` | a | — |\n| 1 | `many` (3 lists) | b | — |\n| 4 | `final` | c | — |\n")
        tree = self.make(plan=SMALL_PLAN + table)
        tree.write("Runtime/Core/Kernel/Startup/GlobalCallbacks.h", events)
        plan_with_core = SMALL_PLAN.replace("| `base` | `low` | `Runtime/Base` | — |",
                                            "| `base` | `low` | `Runtime/Base`, `Runtime/Core/Kernel/Startup` | — |")
        tree.write("ARCHITECTURE.md", plan_with_core + table)
        status, output = tree.check()
        self.assertEqual(1, status, output)
        self.assertIn("event table does not match", output)
        tree.write("ARCHITECTURE.md", plan_with_core + table.replace("`final`", "`last`"))
        status, output = tree.check()
        self.assertEqual(0, status, output)


if __name__ == "__main__":
    unittest.main()
