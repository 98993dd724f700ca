#!/usr/bin/env python3
"""Checks every include of the tree against the libraries CMake defines and what they link.

CMake writes the graph (build/<preset>/orvex_libraries.txt, see orvex_write_library_manifest):
  library <name> dirs=<folder>,... deps=<lib or group>,... public=<path>,... module=<0|1> cmake=<folder>
          excluded=<file>,... supports=<library>
  group <name> <member>,...
  program <name> dirs=<folder>,... deps=<lib or group>,... tests=<0|1> cmake=<folder> files=<source>,...
A file of a library may include the headers of its own library and of the libraries it links,
directly or through others; never a private header of another library (every header its
PUBLIC_HEADERS do not name), never test support. A test file (*Tests.cpp, Fuzz*.cpp, bench/) or a
program's source may include what the programs that build it link, test support, and the private
headers of the library whose CMakeLists.txt defines every one of those programs (a test file no
program of this build builds is held to the rules below alone). Beside the includes:
  - the player stands above every subsystem: a library declared MODULE, or one the player links,
    neither includes the player's headers nor links the player;
  - Classes/ (the application shell) includes no GL header: neither EGL nor OpenGL ES, nor the
    OpenGL ES device's own headers;
  - each folder with sources belongs to a library, a program or test support; each library is one
    folder and the folders under it, with no other library inside (its own test support aside);
  - the libraries' links form no cycle;
  - a library's public header includes none of its private headers, and what a library declares
    public is in the tree;
  - ARCHITECTURE.md's table of engine events matches the engine's event list;
  - no source uses an instruction whose result differs between processors of one architecture (the
    reciprocal and reciprocal-square-root estimates, x87 transcendental instructions), and no
    CMake file asks the compiler for such code (fast-math, -mrecip, code for the building machine
    alone): results stay the same bits on every machine.

Exit status: 0 when the tree follows the graph, 1 with one line per fault otherwise, 2 on wrong
usage or an unreadable manifest.
"""

import argparse
import os
import re
import sys

SOURCE_ROOTS = ("Runtime", "Platform", "Tools", "Scripts", "Classes", "bench")
SOURCE_SUFFIXES = (".h", ".cpp", ".c", ".inc", ".def")
INCLUDE = re.compile(r'^\s*#\s*include\s*(["<])([^">]+)[">]')
PLAYER = "orvex_player"
# The OpenGL ES device: its headers are GL headers as much as the system's.
GL_LIBRARIES = ("orvex_gfxdevice_gles",)
GL_SYSTEM_FOLDERS = ("EGL", "GLES", "GLES2", "GLES3", "GL", "KHR")
APPLICATION_SHELL = "Classes"


# Estimate intrinsics (SSE to AVX-512, directly or through SIMDe, and NEON's through SIMDe, whose x86
# form is the x86 estimate), builtins, and instructions named in inline assembly.
ESTIMATE_INTRINSIC = re.compile(
    r"\b(?:simde_)?_?mm(?:256|512)?_(?:mask_|maskz_)?(?:rsqrt|rcp)(?:14|28)?_(?:round_)?(?:ss|ps|sd|pd|sh|ph)\b"
    r"|\b__builtin_ia32_(?:rsqrt|rcp)\w*"
    r"|\b(?:simde_)?v(?:rsqrte|recpe)(?:q|s|d)?_(?:f16|f32|f64|u32)\b")
ASM_STATEMENT = re.compile(r"\b(?:__asm__|__asm|asm)\b")
PROCESSOR_DEPENDENT_MNEMONIC = re.compile(
    r"\b(?:v?rsqrt(?:14|28)?(?:ps|ss|pd|sd)|v?rcp(?:14|28)?(?:ps|ss|pd|sd)|fsin|fcos|fsincos|fptan|fpatan|f2xm1"
    r"|fyl2x|fyl2xp1)\b")
PROCESSOR_DEPENDENT_FLAG = re.compile(
    r"(?<![\w-])(?:-ffast-math|-Ofast|-mrecip\S*|-funsafe-math-optimizations|-freciprocal-math|-march=native"
    r"|-mtune=native)(?![\w-])")
COMMENT = re.compile(r"//[^\n]*|/\*.*?\*/", re.S)


def processor_dependent_uses(content):
    """(line number, what) of each use of a processor-dependent instruction in C or C++ text."""
    code = COMMENT.sub(lambda match: "\n" * match.group(0).count("\n"), content)
    for number, line in enumerate(code.splitlines(), 1):
        for match in ESTIMATE_INTRINSIC.finditer(line):
            yield number, match.group(0)
        if ASM_STATEMENT.search(line):
            for match in PROCESSOR_DEPENDENT_MNEMONIC.finditer(line):
                yield number, match.group(0)


class ManifestError(Exception):
    pass


def split_list(text):
    return [item for item in text.split(",") if item]


def parse_fields(name, words):
    fields = {}
    for word in words:
        key, separator, value = word.partition("=")
        if not separator:
            raise ManifestError("%s: a field without '=': %r" % (name, word))
        fields[key] = value
    return fields


class Graph:
    """The libraries, groups and programs of the manifest, and who links what."""

    def __init__(self, text, player=PLAYER):
        self.libraries = {}  # name -> {"dirs", "deps", "public", "module", "cmake", "supports"}
        self.groups = {}  # name -> [member, ...]
        self.programs = {}  # name -> {"dirs", "deps", "tests", "cmake"}
        self.player = player
        for number, line in enumerate(text.splitlines(), 1):
            words = line.split()
            if not words:
                continue
            kind = words[0]
            if kind == "group":
                if len(words) < 2:
                    raise ManifestError("line %d: a group without a name" % number)
                self.groups[words[1]] = split_list(words[2]) if len(words) > 2 else []
            elif kind in ("library", "program"):
                if len(words) < 2:
                    raise ManifestError("line %d: a %s without a name" % (number, kind))
                name = words[1]
                fields = parse_fields(name, words[2:])
                entry = {
                    "dirs": split_list(fields.get("dirs", "")),
                    "deps": split_list(fields.get("deps", "")),
                    "public": split_list(fields.get("public", "")),
                    "supports": fields.get("supports") or None,
                    "module": fields.get("module") == "1",
                    "tests": fields.get("tests") == "1",
                    "cmake": fields.get("cmake"),
                    "excluded": split_list(fields.get("excluded", "")),
                    "files": split_list(fields.get("files", "")),
                }
                (self.libraries if kind == "library" else self.programs)[name] = entry
            else:
                raise ManifestError("line %d: unknown entry %r" % (number, kind))
        self.folder_owner = {}
        self.shared_folders = []
        for name, library in sorted(self.libraries.items()):
            for folder in library["dirs"]:
                owner = self.folder_owner.setdefault(folder, name)
                if owner != name:
                    self.shared_folders.append((folder, owner, name))
        self.excluded = set()
        for library in self.libraries.values():
            self.excluded |= set(library["excluded"])
        self.program_folders = {}
        self.program_files = {}
        for name, program in sorted(self.programs.items()):
            for folder in program["dirs"]:
                self.program_folders.setdefault(folder, []).append(name)
            for path in program["files"]:
                self.program_files.setdefault(path, []).append(name)
        self._closures = {}

    def expand(self, names, seen=None):
        """Libraries of the names, groups replaced by their members."""
        seen = set() if seen is None else seen
        result = []
        for name in names:
            if name in seen:
                continue
            seen.add(name)
            if name in self.groups:
                result += self.expand(self.groups[name], seen)
            else:
                result.append(name)
        return result

    def closure(self, library):
        """Every library the library links, directly or through others (itself not counted)."""
        if library not in self._closures:
            seen = set()
            stack = self.expand(self.libraries.get(library, {}).get("deps", []))
            while stack:
                current = stack.pop()
                if current in seen:
                    continue
                seen.add(current)
                stack += self.expand(self.libraries.get(current, {}).get("deps", []))
            self._closures[library] = seen
        return self._closures[library]

    def program_closure(self, program):
        result = set()
        for library in self.expand(self.programs[program]["deps"]):
            result.add(library)
            result |= self.closure(library)
        return result

    def below_player(self):
        """The libraries that stand below the player: the modules and everything it links."""
        if self.player not in self.libraries:
            return set()
        libraries = self.closure(self.player) | {name for name, library in self.libraries.items() if library["module"]}
        libraries.discard(self.player)
        return libraries

    def private_owner(self, path):
        """The library whose private header the path is (a header of its folders its PUBLIC_HEADERS
        do not name), or None."""
        if not path.endswith(HEADER_SUFFIXES):
            return None
        library = self.library_of(path)
        if library is None or any(names_header(entry, path) for entry in self.libraries[library]["public"]):
            return None
        return library

    def library_of(self, path):
        """The library whose folder holds the file, or None (also for a file its library leaves
        to the programs beside it)."""
        if path in self.excluded:
            return None
        return self.folder_owner.get(os.path.dirname(path))

    def find_cycle(self):
        state = {}
        path = []

        def visit(node):
            state[node] = 1
            path.append(node)
            for successor in sorted(self.expand(self.libraries[node]["deps"])):
                if successor not in self.libraries:
                    continue
                if state.get(successor) == 1:
                    return path[path.index(successor):] + [successor]
                if successor not in state:
                    found = visit(successor)
                    if found:
                        return found
            path.pop()
            state[node] = 2
            return None

        for node in sorted(self.libraries):
            if node not in state:
                found = visit(node)
                if found:
                    return found
        return None


HEADER_SUFFIXES = (".h", ".inc", ".def")


def names_header(entry, path):
    """Whether a PUBLIC_HEADERS entry names the header: the file, a folder above it, or "<folder>/*"
    for the folder's own headers."""
    if entry.endswith("/*"):
        return os.path.dirname(path) == entry[:-2]
    return path == entry or path.startswith(entry + "/")


def is_test_support(path):
    """Test support: every Testing and TestSupport folder, and the benchmarks' shared support."""
    segments = path.split("/")[:-1]
    return "Testing" in segments or "TestSupport" in segments or path.startswith("bench/Support/")


def is_test_file(path):
    name = os.path.basename(path)
    return name.endswith("Tests.cpp") or name.startswith("Fuzz") or path.startswith("bench/")


def path_is_header(where):
    return where.split(":")[0].endswith((".h", ".inc"))


def is_under(path, folder):
    return path == folder or path.startswith(folder + "/")


def list_sources(root, injected):
    files = {}
    for top in SOURCE_ROOTS:
        for folder, _, names in os.walk(os.path.join(root, top)):
            for name in names:
                if name.endswith(SOURCE_SUFFIXES):
                    files[os.path.relpath(os.path.join(folder, name), root)] = None
    for path, content in injected.items():
        files[path] = content
    return files


def is_cmake_file(path):
    return os.path.basename(path) == "CMakeLists.txt" or path.endswith(".cmake")


def list_cmake_files(root):
    found = set()
    for name in ("CMakeLists.txt", "CMakePresets.json"):
        if os.path.exists(os.path.join(root, name)):
            found.add(name)
    for top in SOURCE_ROOTS + ("cmake",):
        for folder, _, names in os.walk(os.path.join(root, top)):
            for name in names:
                if is_cmake_file(name):
                    found.add(os.path.relpath(os.path.join(folder, name), root))
    return found


def read_includes(root, path, content):
    """(line number, quoted or not, included path) of each include of the file."""
    if content is None:
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as stream:
            content = stream.read()
    for number, line in enumerate(content.splitlines(), 1):
        match = INCLUDE.match(line)
        if match:
            yield number, match.group(1) == '"', match.group(2)


def include_form_fault(path, quoted, included, known):
    """Why the include is written in a form the tree refuses, or None. The tree's headers are
    included with quotes by their path from the repository root: a path relative to the including
    file would reach past the include views (and past this check), and angle brackets are for
    system and outside headers."""
    segments = included.split("/")
    if quoted:
        if "." in segments or ".." in segments:
            return "a relative include: name the header by its path from the repository root"
        beside = os.path.normpath(os.path.join(os.path.dirname(path), included))
        if included not in known and beside in known:
            return "a relative include: name the header by its path from the repository root (%s)" % beside
        return None
    if included in known or segments[0] in SOURCE_ROOTS:
        return "the tree's headers are included with quotes, angle brackets are for system headers"
    return None


def is_gl_header(graph, quoted, included, known):
    if not quoted:
        return included.split("/")[0] in GL_SYSTEM_FOLDERS
    return included in known and graph.library_of(included) in GL_LIBRARIES


class Checker:
    def __init__(self, root, graph, injected):
        self.root = root
        self.graph = graph
        self.injected_cmake = {path: text for path, text in injected.items() if is_cmake_file(path)}
        self.files = list_sources(root, {path: text for path, text in injected.items() if not is_cmake_file(path)})
        self.cmake_files = list_cmake_files(root) | set(self.injected_cmake)
        self.known = set(self.files)
        self.below_player = graph.below_player()
        self.faults = []

    def fault(self, text):
        self.faults.append(text)

    def programs_of(self, path):
        """The programs that build the file; for a header, those that build a source beside it."""
        if path in self.graph.program_files:
            return self.graph.program_files[path]
        if path.endswith((".cpp", ".c")):
            return []
        return self.graph.program_folders.get(os.path.dirname(path), [])

    def check(self):
        graph = self.graph
        for folder, first, second in graph.shared_folders:
            self.fault("folder %s is built by two libraries, %s and %s" % (folder, first, second))
        cycle = graph.find_cycle()
        if cycle:
            self.fault("the libraries' links form a cycle: " + " -> ".join(cycle))
        for name in sorted(self.below_player):
            if graph.player in graph.closure(name):
                kind = "module" if graph.libraries[name]["module"] else "library below the player"
                self.fault("CMake library %s links the player (%s): a %s stands below it" % (name, graph.player, kind))
        self.check_one_folder_each()
        for name, library in sorted(graph.libraries.items()):
            for public in library["public"]:
                if not any(names_header(public, path) for path in self.files):
                    self.fault("CMake library %s declares %s public, which is not in the tree" % (name, public))
        for path in sorted(self.files):
            self.check_file(path)
        self.check_compiler_flags()
        return self.faults

    def check_compiler_flags(self):
        """No CMake file asks for code whose results depend on the processor that runs or builds it."""
        paths = set(self.cmake_files)
        for path in sorted(paths):
            content = self.injected_cmake.get(path)
            if content is None:
                with open(os.path.join(self.root, path), encoding="utf-8", errors="replace") as stream:
                    content = stream.read()
            for number, line in enumerate(content.splitlines(), 1):
                code = line.split("#", 1)[0]
                for match in PROCESSOR_DEPENDENT_FLAG.finditer(code):
                    self.fault("%s:%d: asks the compiler for %s, whose results differ between processors"
                               % (path, number, match.group(0)))

    def check_one_folder_each(self):
        roots = {}
        for name, library in sorted(self.graph.libraries.items()):
            if not library["dirs"]:
                continue
            root = os.path.commonpath(library["dirs"])
            if root not in library["dirs"] and "/" not in root:
                self.fault("CMake library %s is not one folder: %s" % (name, ", ".join(library["dirs"])))
                continue
            roots[name] = root
        for name, root in sorted(roots.items()):
            inside = []
            for other, other_root in sorted(roots.items()):
                if other == name or other_root == root or not is_under(other_root, root):
                    continue
                if os.path.basename(other_root) in ("TestSupport", "Testing"):
                    continue  # the library's own test support
                inside.append("%s (%s)" % (other, other_root))
            if inside:
                self.fault("CMake library %s has other libraries inside its folder %s: %s"
                           % (name, root, ", ".join(inside)))

    def check_file(self, path):
        graph = self.graph
        folder = os.path.dirname(path)
        library = graph.library_of(path)
        support = is_test_support(path)
        programs = self.programs_of(path)
        test = is_test_file(path) or (library is None and not support)
        if (library is None and not support and not graph.program_folders.get(folder)
                and path not in graph.excluded):
            if path.startswith("bench/") and not any(f.startswith("bench/") for f in graph.program_folders):
                return  # the benchmarks are not configured in this build
            self.fault("%s: its folder %s belongs to no library or program" % (path, folder))
            return
        # A test file no program of this build builds (a fuzz target outside the fuzz build) is held
        # to the rules beside the links alone.
        content = self.files[path]
        if content is None:
            with open(os.path.join(self.root, path), encoding="utf-8", errors="replace") as stream:
                content = stream.read()
        for number, what in processor_dependent_uses(content):
            self.fault("%s:%d: uses %s, whose result differs between processors; compute it in software "
                       "(kinovar::math::rsqrtEstimate gives the devices' reciprocal-square-root estimate)"
                       % (path, number, what))
        for number, quoted, included in read_includes(self.root, path, content):
            where = "%s:%d: includes %s" % (path, number, included)
            form = include_form_fault(path, quoted, included, self.known)
            if form:
                self.fault("%s: %s" % (where, form))
                continue
            if (path.startswith(APPLICATION_SHELL + "/") and not test
                    and is_gl_header(graph, quoted, included, self.known)):
                self.fault("%s: the application shell names no GL header; it reaches the surface through the "
                           "graphics device's interface" % where)
                continue
            if not quoted or included not in self.known:
                continue  # not the tree's (a system or outside header)
            target = graph.library_of(included)
            if library is not None and not test and not support:
                self.check_library_include(where, library, included, target)
            elif support:
                self.check_support_include(where, path, included, target)
            else:
                self.check_test_include(where, programs, included, target)

    def check_library_include(self, where, library, included, target):
        graph = self.graph
        if is_test_support(included):
            self.fault("%s: %s includes test support, which only tests use" % (where, library))
            return
        if target == library:
            if (path_is_header(where) and graph.private_owner(included) == library
                    and graph.private_owner(where.split(":")[0]) is None):
                self.fault("%s: a public header of %s includes its private header, which its dependants cannot see"
                           % (where, library))
            return
        if target == graph.player and library in self.below_player:
            kind = "a module" if graph.libraries[library]["module"] else "below the player"
            self.fault("%s: %s is %s and includes the player (%s); reach it through a service slot or an engine "
                       "event" % (where, library, kind, graph.player))
            return
        if target is None:
            self.fault("%s: %s includes a header no library offers" % (where, library))
            return
        private = graph.private_owner(included)
        if private is not None and private != library:
            self.fault("%s: a private header of %s, which %s may not include" % (where, private, library))
            return
        if target not in graph.closure(library):
            self.fault("%s: %s does not link %s" % (where, library, target))

    def check_support_include(self, where, path, included, target):
        graph = self.graph
        private = graph.private_owner(included)
        if private is not None and not is_under(path, os.path.commonpath(graph.libraries[private]["dirs"])):
            self.fault("%s: a private header of %s, which test support outside it may not include" % (where, private))

    def check_test_include(self, where, programs, included, target):
        graph = self.graph
        if is_test_support(included) or not programs:
            return
        private = graph.private_owner(included)
        if private is not None:
            home = graph.libraries[private]["cmake"]
            others = [name for name in programs if graph.programs[name]["cmake"] != home]
            if others:
                self.fault("%s: a private header of %s, which only its own tests may include (built by %s)"
                           % (where, private, ", ".join(others)))
            return
        folder = os.path.dirname(included)
        for name in programs:
            if target in graph.program_closure(name) or folder in graph.programs[name]["dirs"]:
                return
        self.fault("%s: %s links no library that offers it" % (where, ", ".join(programs)))


EVENT_LIST = "Runtime/Core/Kernel/Startup/GlobalCallbacks.h"
EVENT_ENTRY = re.compile(r"^\s*X(A?)\((\d+),\s*(\w+),(?:\s*(\d+),)?")


def read_table(lines, heading):
    """The rows (lists of cells) of the first table after the heading line."""
    try:
        start = next(i for i, line in enumerate(lines) if line.strip() == heading)
    except StopIteration:
        raise ManifestError("no %r section" % heading)
    rows = []
    in_table = False
    for line in lines[start + 1:]:
        stripped = line.strip()
        if stripped.startswith("|"):
            in_table = True
            cells = [cell.strip() for cell in stripped.strip("|").split("|")]
            if all(re.fullmatch(r":?-+:?", cell) for cell in cells):
                continue
            rows.append(cells)
        elif in_table or stripped.startswith("#"):
            break
    return rows[1:]


def check_events(root, text):
    """ARCHITECTURE.md's event table against the engine's event list: the same numbers and names."""
    listed = []
    with open(os.path.join(root, EVENT_LIST), encoding="utf-8") as stream:
        for line in stream:
            match = EVENT_ENTRY.match(line)
            if match:
                listed.append((int(match.group(2)), match.group(3)))
    documented = []
    for row in read_table(text.splitlines(), "## Engine events"):
        names = re.findall(r"`([^`]+)`", row[1])
        documented.append((int(row[0]), names[0] if names else row[1]))
    if listed == documented:
        return []
    return ["ARCHITECTURE.md's event table does not match %s: %s there, %s here" % (EVENT_LIST, listed, documented)]


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
    parser.add_argument("--manifest", required=True, help="CMake's graph of libraries (orvex_libraries.txt)")
    parser.add_argument("--architecture", help="the document with the event table (default: <root>/ARCHITECTURE.md)")
    parser.add_argument("--player", default=PLAYER, help="the library every module stands below")
    parser.add_argument("--inject", action="append", default=[], metavar="PATH=TEXT",
                        help="check as if the file existed with this text (for testing the check)")
    args = parser.parse_args(argv)
    root = os.path.abspath(args.root)
    injected = {}
    for item in args.inject:
        path, separator, text = item.partition("=")
        if not separator:
            parser.error("--inject takes PATH=TEXT")
        injected[path] = text.replace("\\n", "\n")
    try:
        with open(args.manifest, encoding="utf-8") as stream:
            graph = Graph(stream.read(), args.player)
        faults = []
        architecture = args.architecture or os.path.join(root, "ARCHITECTURE.md")
        if os.path.exists(architecture) and os.path.exists(os.path.join(root, EVENT_LIST)):
            with open(architecture, encoding="utf-8") as stream:
                faults += check_events(root, stream.read())
    except (OSError, ValueError, ManifestError) as error:
        print("layer check: %s" % error, file=sys.stderr)
        return 2
    faults += Checker(root, graph, injected).check()
    for fault in faults:
        print(fault)
    if faults:
        print("%d includes, libraries or lines go against the CMake graph and the tree's rules." % len(faults))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
