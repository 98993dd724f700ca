"""Tests of the layering check: the tree passes, and each kind of fault it exists for fails.

Run from this folder: python3 -B -m unittest layer_check_tests
The tree's CMake graph is taken from ORVEX_LIBRARY_MANIFEST (the build sets it); the tests of the
real tree are skipped without it.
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


# A small tree of its own: the core, a subsystem (a module) with a private folder, the player over
# it, the application shell over the player and the GLES device; a test program per library.
SMALL_MANIFEST = textwrap.dedent("""\
    library core dirs=Runtime/Core deps= public=Runtime/Core module=0 cmake=Runtime/Core
    library orvex_gfxdevice_gles dirs=Runtime/GfxDeviceGLES deps=core public=Runtime/GfxDeviceGLES module=0 cmake=Runtime/GfxDeviceGLES
    library text dirs=Runtime/Text,Runtime/Text/Internal deps=core public=Runtime/Text/* module=1 cmake=Runtime/Text
    library orvex_player dirs=Runtime/Player deps=modules,core public=Runtime/Player/Player.h module=0 cmake=Runtime/Player
    library shell dirs=Classes deps=orvex_player,orvex_gfxdevice_gles public= module=0 cmake=Classes excluded=Classes/Main.cpp
    group modules text
    program text_tests dirs=Runtime/Text,Tools/TestSupport deps=text tests=1 cmake=Runtime/Text files=Runtime/Text/TextTests.cpp,Runtime/Text/MoreTests.cpp,Runtime/Text/WrongTests.cpp
    program player_tests dirs=Runtime/Player,Tools/TestSupport deps=orvex_player tests=1 cmake=Runtime/Player files=Runtime/Player/PlayerTests.cpp,Runtime/Player/WrongTests.cpp
    program app dirs=Classes deps=shell tests=0 cmake=Classes files=Classes/Main.cpp
    """)

SMALL_FILES = {
    "Runtime/Core/Core.h": "#pragma once\n#include <vector>\n",
    "Runtime/Core/Testing/CoreFixture.h": '#include "Runtime/Core/Core.h"\n',
    "Runtime/GfxDeviceGLES/GLIncludes.h": "#pragma once\n#include <GLES3/gl3.h>\n",
    "Runtime/Text/Text.h": '#pragma once\n#include "Runtime/Core/Core.h"\n',
    "Runtime/Text/Text.cpp": '#include "Runtime/Text/Text.h"\n#include "Runtime/Text/Internal/Glyphs.h"\n',
    "Runtime/Text/Internal/Glyphs.h": "#pragma once\n",
    "Runtime/Text/TextTests.cpp": '#include "Runtime/Text/Internal/Glyphs.h"\n#include "Runtime/Core/Testing/CoreFixture.h"\n',
    "Runtime/Player/Player.h": '#pragma once\n#include "Runtime/Text/Text.h"\n',
    "Runtime/Player/PlayerTests.cpp": '#include "Runtime/Player/Player.h"\n',
    "Classes/Shell.cpp": '#include "Runtime/Player/Player.h"\n',
    "Classes/Main.cpp": '#include "Classes/Shell.h"\n',
    "Classes/Shell.h": "#pragma once\n",
}


class SmallTree:
    def __init__(self, manifest=SMALL_MANIFEST, files=None):
        self.folder = tempfile.TemporaryDirectory()
        self.root = self.folder.name
        self.manifest = os.path.join(self.root, "orvex_libraries.txt")
        self.write("orvex_libraries.txt", manifest)
        for path, text in (SMALL_FILES if files is None else files).items():
            self.write(path, text)

    def write(self, path, text):
        full = os.path.join(self.root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as stream:
            stream.write(text)

    def check(self, *arguments):
        return run_check("--root", self.root, "--manifest", self.manifest, *arguments)

    def close(self):
        self.folder.cleanup()


class ASmallTree(unittest.TestCase):
    def setUp(self):
        self.tree = SmallTree()

    def tearDown(self):
        self.tree.close()

    def expect_fault(self, fault, *arguments):
        status, output = self.tree.check(*arguments)
        self.assertEqual(1, status, output)
        self.assertIn(fault, output)

    def test_passes_as_built(self):
        status, output = self.tree.check()
        self.assertEqual(0, status, output)

    def test_a_library_including_one_it_does_not_link_fails(self):
        self.tree.write("Runtime/Core/Wrong.cpp", '#include "Runtime/Text/Text.h"\n')
        self.expect_fault("Runtime/Core/Wrong.cpp:1: includes Runtime/Text/Text.h: core does not link text")

    def test_a_subsystem_including_the_player_fails(self):
        cases = [
            # (the file, what the check says): a module, and a library the player links
            ("Runtime/Text/Wrong.cpp", "text is a module and includes the player (orvex_player)"),
            ("Runtime/Core/Wrong.cpp", "core is below the player and includes the player (orvex_player)"),
        ]
        for path, fault in cases:
            with self.subTest(path=path):
                self.tree.write(path, '#include "Runtime/Player/Player.h"\n')
                self.expect_fault("%s:1: includes Runtime/Player/Player.h: %s" % (path, fault))
                os.remove(os.path.join(self.tree.root, path))

    def test_a_module_linking_the_player_fails(self):
        self.tree.write("orvex_libraries.txt", SMALL_MANIFEST.replace(
            "deps=core public=Runtime/Text/* module=1", "deps=core,orvex_player public=Runtime/Text/* module=1"))
        status, output = self.tree.check()
        self.assertEqual(1, status, output)
        self.assertIn("CMake library text links the player (orvex_player): a module stands below it", output)
        self.assertIn("the libraries' links form a cycle", output)

    def test_a_private_header_is_its_librarys_and_its_own_tests_alone(self):
        cases = [
            # (the file including Runtime/Text/Internal/Glyphs.h, the fault or None)
            ("Runtime/Text/More.cpp", None),
            ("Runtime/Text/MoreTests.cpp", None),
            ("Runtime/Player/Wrong.cpp", "a private header of text, which orvex_player may not include"),
            ("Runtime/Player/WrongTests.cpp", "a private header of text, which only its own tests may include"),
            ("Runtime/Core/Testing/Wrong.h", "a private header of text, which test support outside it may not include"),
        ]
        for path, fault in cases:
            with self.subTest(path=path):
                self.tree.write(path, '#include "Runtime/Text/Internal/Glyphs.h"\n')
                if fault is None:
                    status, output = self.tree.check()
                    self.assertEqual(0, status, output)
                else:
                    self.expect_fault("%s:1: includes Runtime/Text/Internal/Glyphs.h: %s" % (path, fault))
                os.remove(os.path.join(self.tree.root, path))

    def test_a_public_header_may_not_hand_out_a_private_one(self):
        self.tree.write("Runtime/Text/Text.h", '#pragma once\n#include "Runtime/Text/Internal/Glyphs.h"\n')
        self.expect_fault("Runtime/Text/Text.h:2: includes Runtime/Text/Internal/Glyphs.h: a public header of text "
                          "includes its private header")

    def test_a_public_path_that_is_gone_fails(self):
        self.tree.write("orvex_libraries.txt", SMALL_MANIFEST.replace("public=Runtime/Text/* ",
                                                                      "public=Runtime/Text/*,Runtime/Text/Gone.h "))
        self.expect_fault("CMake library text declares Runtime/Text/Gone.h public, which is not in the tree")

    def test_a_header_its_library_does_not_name_public_is_private(self):
        # The player names one header public; another beside it is the player's alone.
        self.tree.write("Runtime/Player/PlayerState.h", "#pragma once\n")
        self.tree.write("Classes/Wrong.cpp", '#include "Runtime/Player/PlayerState.h"\n')
        self.expect_fault("Classes/Wrong.cpp:1: includes Runtime/Player/PlayerState.h: a private header of "
                          "orvex_player, which shell may not include")
        os.remove(os.path.join(self.tree.root, "Classes/Wrong.cpp"))
        self.tree.write("Runtime/Player/Player.cpp", '#include "Runtime/Player/PlayerState.h"\n')
        status, output = self.tree.check()
        self.assertEqual(0, status, output)

    def test_the_application_shell_includes_no_gl_header(self):
        cases = [
            ("#include <EGL/egl.h>", True),
            ("#include <GLES2/gl2.h>", True),
            ("#include <GLES3/gl3.h>", True),
            ('#include "Runtime/GfxDeviceGLES/GLIncludes.h"', True),
            ("#include <vector>", False),
            ('#include "Runtime/Player/Player.h"', False),
        ]
        for line, refused in cases:
            with self.subTest(line=line):
                self.tree.write("Classes/Surface.cpp", line + "\n")
                status, output = self.tree.check()
                if refused:
                    self.assertEqual(1, status, output)
                    self.assertIn("Classes/Surface.cpp:1: includes ", output)
                    self.assertIn("the application shell names no GL header", output)
                else:
                    self.assertEqual(0, status, output)

    def test_library_code_may_not_use_test_support(self):
        self.tree.write("Runtime/Text/Wrong.cpp", '#include "Runtime/Core/Testing/CoreFixture.h"\n')
        self.expect_fault("Runtime/Text/Wrong.cpp:1: includes Runtime/Core/Testing/CoreFixture.h: "
                          "text includes test support, which only tests use")

    def test_a_test_including_what_its_program_does_not_link_fails(self):
        self.tree.write("Runtime/Text/WrongTests.cpp", '#include "Runtime/Player/Player.h"\n')
        self.expect_fault("Runtime/Text/WrongTests.cpp:1: includes Runtime/Player/Player.h: "
                          "text_tests links no library that offers it")

    def test_a_test_file_this_build_does_not_build_is_held_to_the_form_rules_alone(self):
        # A fuzz target outside the fuzz build links nothing here; its includes' form still counts.
        self.tree.write("Runtime/Text/FuzzText.cpp", '#include "Runtime/Player/Player.h"\n')
        status, output = self.tree.check()
        self.assertEqual(0, status, output)
        self.tree.write("Runtime/Text/FuzzText.cpp", '#include "../Player/Player.h"\n')
        self.expect_fault("Runtime/Text/FuzzText.cpp:1: includes ../Player/Player.h: a relative include")

    def test_a_file_its_library_leaves_to_a_program_is_checked_as_the_programs(self):
        self.tree.write("Classes/Main.cpp", '#include "Runtime/Text/Internal/Glyphs.h"\n')
        self.expect_fault("Classes/Main.cpp:1: includes Runtime/Text/Internal/Glyphs.h: a private header of text")

    def test_a_folder_outside_every_library_fails(self):
        self.tree.write("Runtime/Nowhere/New.cpp", "int x;\n")
        self.expect_fault("Runtime/Nowhere/New.cpp: its folder Runtime/Nowhere belongs to no library or program")

    def test_a_library_is_one_folder_without_another_inside(self):
        cases = [
            ("library apart dirs=Runtime/Apart,Platform/Apart deps=core module=0\n",
             "CMake library apart is not one folder: Runtime/Apart, Platform/Apart"),
            ("library inner dirs=Runtime/Text/Inner deps=core module=0\n",
             "CMake library text has other libraries inside its folder Runtime/Text: inner (Runtime/Text/Inner)"),
            ("library two dirs=Runtime/Two/One,Runtime/Two/Other deps=core module=0\n", None),
        ]
        for line, fault in cases:
            with self.subTest(line=line):
                self.tree.write("orvex_libraries.txt", SMALL_MANIFEST + line)
                status, output = self.tree.check()
                if fault is None:
                    self.assertEqual(0, status, output)
                else:
                    self.assertEqual(1, status, output)
                    self.assertIn(fault, output)

    def test_includes_in_a_form_that_slips_past_the_views_fail(self):
        cases = [
            ('#include "../Core/Core.h"', "a relative include"),
            ('#include "./Text.h"', "a relative include"),
            ('#include "Text.h"', "a relative include: name the header by its path from the repository root "
                                  "(Runtime/Text/Text.h)"),
            ("#include <Runtime/Core/Core.h>", "included with quotes"),
            ("#include <Runtime/Core/NoSuchHeader.h>", "included with quotes"),
        ]
        for line, message in cases:
            with self.subTest(line=line):
                self.tree.write("Runtime/Text/Wrong.cpp", line + "\n")
                status, output = self.tree.check()
                self.assertEqual(1, status, output)
                self.assertIn("Runtime/Text/Wrong.cpp:1: includes ", output)
                self.assertIn(message, output)

    def test_an_instruction_whose_result_depends_on_the_processor_fails(self):
        cases = [
            ("float r = _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(x)));", "_mm_rsqrt_ss"),
            ("v = simde_mm_rsqrt_ps(d);", "simde_mm_rsqrt_ps"),
            ("v = simde_mm_rcp_ps(d);", "simde_mm_rcp_ps"),
            ("v = _mm512_rsqrt14_ps(d);", "_mm512_rsqrt14_ps"),
            ("v = __builtin_ia32_rsqrtps(d);", "__builtin_ia32_rsqrtps"),
            ("v = simde_vrsqrteq_f32(d);", "simde_vrsqrteq_f32"),
            ('__asm__("fsin" : "+t"(x));', "fsin"),
            ('asm volatile("rcpss %1, %0" : "=x"(r) : "x"(x));', "rcpss"),
            # Words in comments, strings outside assembly and look-alike names are not uses.
            ("// simde_mm_rsqrt_ps gives other bits elsewhere\nfloat fsin = rsqrt(x);", None),
            ('/* _mm_rcp_ps */ const char* text = "fcos";', None),
        ]
        for line, fault in cases:
            with self.subTest(line=line):
                self.tree.write("Runtime/Text/Math.cpp", '#include "Runtime/Text/Text.h"\n' + line + "\n")
                status, output = self.tree.check()
                if fault is None:
                    self.assertEqual(0, status, output)
                else:
                    self.assertEqual(1, status, output)
                    self.assertIn("Runtime/Text/Math.cpp:2: uses %s, whose result differs between processors" % fault,
                                  output)

    def test_a_compiler_flag_that_makes_such_code_fails(self):
        for flag in ("-ffast-math", "-Ofast", "-mrecip=all", "-march=native"):
            with self.subTest(flag=flag):
                self.tree.write("Runtime/Text/CMakeLists.txt", "target_compile_options(text PRIVATE %s)\n" % flag)
                self.expect_fault("Runtime/Text/CMakeLists.txt:1: asks the compiler for %s" % flag)
        self.tree.write("Runtime/Text/CMakeLists.txt", "# no -ffast-math here: it would change results\n"
                                                       "target_compile_options(text PRIVATE -fno-fast-math)\n")
        status, output = self.tree.check()
        self.assertEqual(0, status, output)

    def test_a_manifest_it_cannot_read_is_refused(self):
        self.tree.write("orvex_libraries.txt", "library text dirs\n")
        status, output = self.tree.check()
        self.assertEqual(2, status, output)
        self.assertIn("a field without '='", output)

    def test_the_event_table_must_match_the_event_list(self):
        events = ("#define ORVEX_GLOBAL_CALLBACKS(X, XA) \\\n    X(0, first, (), \"\") \\\n"
                  "    XA(1, many, 3, (int), \"\") \\\n    X(4, last, (), \"\")\n")
        table = ("# Plan\n\n## Engine events\n\n| # | event | run by | listened to by |\n|---|---|---|---|\n"
                 "| 0 | `first` | a | — |\n| 1 | `many` (3 lists) | b | — |\n| 4 | `final` | c | — |\n")
        self.tree.write("Runtime/Core/Kernel/Startup/GlobalCallbacks.h", events)
        self.tree.write("orvex_libraries.txt",
                        SMALL_MANIFEST.replace("dirs=Runtime/Core ", "dirs=Runtime/Core,Runtime/Core/Kernel/Startup "))
        self.tree.write("ARCHITECTURE.md", table)
        self.expect_fault("event table does not match")
        self.tree.write("ARCHITECTURE.md", table.replace("`final`", "`last`"))
        status, output = self.tree.check()
        self.assertEqual(0, status, output)


TABLES = os.path.join(HERE, "architecture_tables.py")


class TheArchitectureTables(unittest.TestCase):
    DOCUMENT = ("# Architecture\n\nThe player (`orvex_player`, `Runtime/Player`) stands above `text`.\n\n"
                "<!-- The table of libraries is written by Tools/LayerCheck/architecture_tables.py --write: "
                "do not edit it. -->\n<!-- End of the table of libraries. -->\n")

    TESTING = ("# Testing\n\n<!-- The table of fuzz targets is written by Tools/LayerCheck/architecture_tables.py "
               "--write from the orvex_add_fuzzer calls: do not edit it. -->\n<!-- End of the table of fuzz targets. -->\n")
    # name, folder, first source, MAX_LEN, dictionary, FEEDS, SEED_FILES, KEYWORDS
    FUZZ_TARGETS = ("fuzz_text\tRuntime/Text\tRuntime/Text/FuzzText.cpp\t0\t0\tlaid-out text; one line\ttexts (text tests)\t\n"
                    "fuzz_markup\tRuntime/Text\tRuntime/Text/FuzzMarkup.cpp\t20000\t1\tmarkup\ttags\tthe tag names\n")

    CONTRIBUTING = ("# Contributing\n\n<!-- The layout table is written by Tools/LayerCheck/architecture_tables.py "
                    "--write from the orvex_add_library calls' SUMMARY: do not edit it. -->\n"
                    "<!-- End of the layout table. -->\n")
    SUMMARIES = ("core\tthe core\norvex_gfxdevice_gles\tthe device\ntext\ttext; its glyphs\n"
                 "orvex_player\tthe player\nshell\tthe shell\n")

    def setUp(self):
        self.tree = SmallTree()
        self.tree.write("ARCHITECTURE.md", self.DOCUMENT)
        self.tree.write("docs/Testing.md", self.TESTING)
        self.tree.write("orvex_fuzz_targets.txt", self.FUZZ_TARGETS)
        self.tree.write("CONTRIBUTING.md", self.CONTRIBUTING)
        self.tree.write("orvex_library_summaries.txt", self.SUMMARIES)

    def tearDown(self):
        self.tree.close()

    def run_tables(self, *arguments):
        result = subprocess.run([sys.executable, "-B", TABLES, "--root", self.tree.root, "--manifest", self.tree.manifest]
                                + list(arguments), capture_output=True, text=True)
        return result.returncode, result.stdout + result.stderr

    def read(self):
        with open(os.path.join(self.tree.root, "ARCHITECTURE.md"), encoding="utf-8") as stream:
            return stream.read()

    def test_the_table_is_written_from_the_graph_and_then_current(self):
        status, output = self.run_tables()
        self.assertEqual(1, status, output)
        self.assertIn("table of libraries is not the build's", output)
        status, output = self.run_tables("--write")
        self.assertEqual(0, status, output)
        text = self.read()
        # Lowest first, with what each links, whether it is a module and what it shows its dependants.
        self.assertLess(text.index("| `core` |"), text.index("| `text` |"))
        self.assertLess(text.index("| `text` |"), text.index("| `orvex_player` |"))
        self.assertIn("| `text` | `Runtime/Text` | `core` | module | `Runtime/Text/*` |", text)
        self.assertIn("| `modules` (group) | — | `text` | — | — |", text)
        status, output = self.run_tables()
        self.assertEqual(0, status, output)
        # A library's links change: the table is stale again.
        self.tree.write("orvex_libraries.txt", SMALL_MANIFEST.replace("deps=modules,core", "deps=modules"))
        status, output = self.run_tables()
        self.assertEqual(1, status, output)

    def test_the_fuzz_table_is_the_declarations_and_holds_them_to_their_cells(self):
        status, output = self.run_tables("--write")
        self.assertEqual(0, status, output)
        with open(os.path.join(self.tree.root, "docs", "Testing.md"), encoding="utf-8") as stream:
            text = stream.read()
        # In the order of the declarations, semicolons kept, the default and an odd size spelled out.
        self.assertLess(text.index("| `fuzz_text` |"), text.index("| `fuzz_markup` |"))
        self.assertIn("| `fuzz_text` | laid-out text; one line | texts (text tests) | — | 4 KB |", text)
        self.assertIn("| `fuzz_markup` | markup | tags | the tag names | 20,000 bytes |", text)
        status, output = self.run_tables()
        self.assertEqual(0, status, output)
        # A new target is a stale table; one that says nothing of its input or of its dictionary fails.
        self.tree.write("orvex_fuzz_targets.txt", self.FUZZ_TARGETS
                        + "fuzz_font\tRuntime/Text\tRuntime/Text/FuzzFont.cpp\t65536\t1\t\tfonts\t\n"
                        + "fuzz_glyph\tRuntime/Text\tRuntime/Text/FuzzGlyph.cpp\t0\t0\tglyphs\tglyphs\tnames\n")
        status, output = self.run_tables()
        self.assertEqual(1, status, output)
        self.assertIn("docs/Testing.md's table of fuzz targets is not the build's", output)
        self.assertIn("orvex_add_fuzzer(fuzz_font) says no FEEDS", output)
        self.assertIn("orvex_add_fuzzer(fuzz_font) has a dictionary fuzz_font.dict", output)
        self.assertIn("orvex_add_fuzzer(fuzz_glyph) says KEYWORDS but has no dictionary", output)
        self.assertNotIn("fuzz_text", output)

    def test_the_layout_table_is_the_libraries_summaries_by_folder(self):
        status, output = self.run_tables("--write")
        self.assertEqual(0, status, output)
        with open(os.path.join(self.tree.root, "CONTRIBUTING.md"), encoding="utf-8") as stream:
            text = stream.read()
        self.assertLess(text.index("| `Classes/` |"), text.index("| `Runtime/Core/` |"))
        self.assertIn("| `Runtime/Text/` | text; its glyphs | `text` |", text)
        # A library without a summary fails, and a changed summary makes the table stale.
        self.tree.write("orvex_library_summaries.txt", self.SUMMARIES.replace("shell\tthe shell\n", "shell\t\n")
                        .replace("the player", "the player loop"))
        status, output = self.run_tables()
        self.assertEqual(1, status, output)
        self.assertIn("Classes/CMakeLists.txt: orvex_add_library(shell) says no SUMMARY", output)
        self.assertIn("CONTRIBUTING.md's layout table is not the build's", output)

    def test_names_the_tree_does_not_have_fail(self):
        self.tree.write("ARCHITECTURE.md", self.DOCUMENT + "\nSee `Runtime/Gone/Gone.h` and `orvex_gone`.\n")
        status, output = self.run_tables("--write")
        self.assertEqual(1, status, output)
        self.assertIn("names Runtime/Gone/Gone.h, which is not in the tree", output)
        self.assertIn("names orvex_gone, which is no library, group or program of the build", output)


@unittest.skipUnless(os.environ.get("ORVEX_LIBRARY_MANIFEST"), "needs the build's orvex_libraries.txt")
class TheTree(unittest.TestCase):
    def check(self, *arguments):
        return run_check("--root", ROOT, "--manifest", os.environ["ORVEX_LIBRARY_MANIFEST"], *arguments)

    def test_follows_the_graph(self):
        status, output = self.check()
        self.assertEqual(0, status, output)

    def test_each_rule_holds_on_the_tree(self):
        cases = [
            # (the injected file and its text, what the check says)
            ('Runtime/Core/Kernel/Memory/Wrong.cpp=// fine\\n#include "Runtime/Objects/BaseClasses/Object.h"',
             "Runtime/Core/Kernel/Memory/Wrong.cpp:2: includes Runtime/Objects/BaseClasses/Object.h: "
             "orvex_kernel does not link orvex_base_classes"),
            ('Runtime/Text/Wrong.cpp=#include "Runtime/Player/PlayerLoop.h"',
             "orvex_text is a module and includes the player (orvex_player)"),
            ('Runtime/Rendering/Wrong.cpp=#include "Runtime/Player/PlayerLoop.h"',
             "orvex_rendering is below the player and includes the player (orvex_player)"),
            ('Runtime/Objects/Loading/Wrong.cpp=#include "Runtime/Objects/Testing/ObjectTestSupport.h"',
             "orvex_loading includes test support"),
        ]
        for injected, fault in cases:
            with self.subTest(injected=injected):
                status, output = self.check("--inject", injected)
                self.assertEqual(1, status, output)
                self.assertIn(fault, output)

    def test_tests_may_use_what_their_program_links_and_test_support(self):
        status, output = self.check("--inject", 'Runtime/Objects/Serialize/WrongTests.cpp=#include "Runtime/Objects/Scenes/Scene.h"\\n'
                                    '#include "Runtime/Objects/Testing/ObjectTestSupport.h"')
        self.assertEqual(0, status, output)


if __name__ == "__main__":
    unittest.main()
