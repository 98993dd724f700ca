#!/usr/bin/env python3
"""Checks every include of the tree against the layering that ARCHITECTURE.md declares.

ARCHITECTURE.md holds two tables the check reads:
  - "Libraries": each library with the libraries it may use and its group (the name that links
    all floors of a subsystem);
  - "Components": each component (one or more folders) with its library and the components it
    uses directly.
Every folder that holds sources belongs to exactly one component. A file may include headers of
its own component and of every component its component uses, directly or through others. Test
files (*Tests.cpp, Fuzz*.cpp) and test support may also include the components of their library's
group and the test support of the libraries below. Code outside tests never includes test support.
The declared uses must form no cycle, and a component may only use components of its own library
or of the libraries that library may use.

With --manifest, the libraries CMake defines (build/<preset>/orvex_libraries.txt) are compared
with the table: each library's folders must be its components' folders and it may link only what
the table allows.

Exit status: 0 when the tree follows the plan, 1 with one line per fault otherwise, 2 on wrong
usage or an unreadable plan.
"""

import argparse
import os
import re
import sys

SOURCE_ROOTS = ("Runtime", "Platform", "Tools", "Scripts", "Classes", "artifacts", "bench")
SOURCE_SUFFIXES = (".h", ".cpp", ".c", ".inc")
INCLUDE = re.compile(r'^\s*#\s*include\s*(["<])([^">]+)[">]')
NONE_MARKS = ("", "-", "—")


class PlanError(Exception):
    pass


def split_names(cell):
    """The backticked names of a table cell ("`a`, `b`"), or none for an empty mark."""
    cell = cell.strip()
    if cell in NONE_MARKS:
        return []
    names = re.findall(r"`([^`]+)`", cell)
    if not names:
        raise PlanError("cell without backticked names: %r" % cell)
    return names


def read_table(lines, heading):
    """The rows (lists of cells) of the first table after the heading line."""
    try:
        start = next(i for i, line in enumerate(lines) if line.strip() == heading)
    except StopIteration:
        raise PlanError("no %r section" % heading)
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
        elif in_table:
            break
        elif stripped.startswith("#"):
            break
    if len(rows) < 2:
        raise PlanError("the %r table is empty" % heading)
    return rows[1:]  # without the header row


class Plan:
    def __init__(self, text):
        lines = text.splitlines()
        self.libraries = {}  # name -> {"uses": [...], "group": str or None}
        for row in read_table(lines, "## Libraries"):
            if len(row) < 4:
                raise PlanError("a Libraries row needs library, uses, group and tests also use: %r" % row)
            (name,) = split_names(row[0])
            group = split_names(row[2])
            self.libraries[name] = {"uses": split_names(row[1]), "group": group[0] if group else None,
                                    "tests": split_names(row[3])}
        self.components = {}  # name -> {"library": str or None, "folders": [...], "uses": [...]}
        self.folder_owner = {}
        for row in read_table(lines, "## Components"):
            if len(row) < 4:
                raise PlanError("a Components row needs component, library, folders and uses: %r" % row)
            (name,) = split_names(row[0])
            # "`lib`", "—" (a program), "test support [of `served`]" or "`lib`, test support of `served`".
            owner, marker, served = row[1].partition("test support")
            test_support = bool(marker)
            library = split_names(owner.strip().rstrip(",")) if owner.strip() else []
            serves = re.findall(r"`([^`]+)`", served)
            folders = split_names(row[2])
            if name in self.components:
                raise PlanError("component %s is declared twice" % name)
            self.components[name] = {
                "library": library[0] if library else None,
                "folders": folders,
                "uses": split_names(row[3]),
                "test_support": test_support,
                "serves": serves[0] if serves else None,
            }
            for folder in folders:
                if folder in self.folder_owner:
                    raise PlanError("folder %s is in %s and %s" % (folder, self.folder_owner[folder], name))
                self.folder_owner[folder] = name
        self.several_folders = set()
        marker = "Libraries still of several folders:"
        for line in lines:
            if line.startswith(marker):
                self.several_folders = set(re.findall(r"`([^`]+)`", line[len(marker):]))
        self.check_consistency()
        self.reach = {name: self.closure(name) for name in self.components}

    def library_closure(self, library):
        seen = set()
        stack = [library]
        while stack:
            current = stack.pop()
            if current in seen:
                continue
            seen.add(current)
            stack.extend(self.libraries[current]["uses"])
        return seen

    def closure(self, component):
        seen = set()
        stack = [component]
        while stack:
            current = stack.pop()
            if current in seen:
                continue
            seen.add(current)
            stack.extend(self.components[current]["uses"])
        return seen

    def check_consistency(self):
        for name, library in self.libraries.items():
            for used in library["uses"] + library["tests"]:
                if used not in self.libraries:
                    raise PlanError("library %s uses unknown library %s" % (name, used))
        for name, component in self.components.items():
            for library in (component["library"], component["serves"]):
                if library is not None and library not in self.libraries:
                    raise PlanError("component %s names unknown library %s" % (name, library))
            for used in component["uses"]:
                if used not in self.components:
                    raise PlanError("component %s uses unknown component %s" % (name, used))
        cycle = self.find_cycle({name: c["uses"] for name, c in self.components.items()})
        if cycle:
            raise PlanError("the components' uses form a cycle: " + " -> ".join(cycle))
        cycle = self.find_cycle({name: l["uses"] for name, l in self.libraries.items()})
        if cycle:
            raise PlanError("the libraries' uses form a cycle: " + " -> ".join(cycle))
        for name, component in self.components.items():
            library = component["library"]
            if library is None or component["test_support"]:
                continue
            allowed = self.library_closure(library)
            for used in component["uses"]:
                used_library = self.components[used]["library"]
                if self.components[used]["test_support"]:
                    raise PlanError("component %s of %s uses test support %s" % (name, library, used))
                if used_library is None or used_library not in allowed:
                    raise PlanError("component %s of %s uses %s of %s, which %s may not use"
                                    % (name, library, used, used_library, library))

    @staticmethod
    def find_cycle(graph):
        state = {}
        path = []

        def visit(node):
            state[node] = 1
            path.append(node)
            for successor in graph.get(node, ()):
                if state.get(successor) == 1:
                    return path[path.index(successor):] + [successor]
                if successor not in state:
                    found = visit(successor)
                    if found:
                        return found
            path.pop()
            state[node] = 2
            return None

        for node in sorted(graph):
            if node not in state:
                found = visit(node)
                if found:
                    return found
        return None

    def group_of(self, library):
        return self.libraries[library]["group"] if library in self.libraries else None

    def test_libraries(self, library):
        """The libraries whose components tests of the library may use: its group, what the group
        may use, and what the Libraries table lets its tests use besides."""
        libraries = {library} | set(self.libraries[library]["tests"])
        group = self.group_of(library)
        if group:
            libraries |= {name for name in self.libraries if self.group_of(name) == group}
        result = set()
        for name in libraries:
            result |= self.library_closure(name)
        return result

    def may_include(self, source_component, target_component, is_test):
        if target_component in self.reach[source_component]:
            return True
        source = self.components[source_component]
        target = self.components[target_component]
        if not (is_test or source["test_support"]):
            return False
        home = source["serves"] if source["test_support"] else source["library"]
        if home is not None:
            libraries = self.test_libraries(home)
        else:
            # A program's tests: the libraries of what the program uses.
            libraries = set()
            for used in self.reach[source_component]:
                if self.components[used]["library"] is not None:
                    libraries |= self.library_closure(self.components[used]["library"])
        if target["test_support"]:
            # Test support serves a library (and the tests of everything above it) or everyone.
            return target["serves"] is None or target["serves"] in libraries
        return target["library"] in libraries


def is_test_file(path):
    name = os.path.basename(path)
    return name.endswith("Tests.cpp") or name.startswith("Fuzz") or path.startswith("bench/")


def list_sources(root, injected):
    files = {}
    for top in SOURCE_ROOTS:
        for folder, _, names in os.walk(os.path.join(root, top)):
            for name in names:
                if name.endswith(SOURCE_SUFFIXES):
                    path = os.path.relpath(os.path.join(folder, name), root)
                    files[path] = None
    for path, content in injected.items():
        files[path] = content
    return files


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


def check_tree(root, plan, injected):
    faults = []
    files = list_sources(root, injected)
    known = set(files)
    for path in sorted(files):
        folder = os.path.dirname(path)
        component = plan.folder_owner.get(folder)
        if component is None:
            faults.append("%s: its folder %s is in no component of ARCHITECTURE.md" % (path, folder))
            continue
        test = is_test_file(path)
        for number, quoted, included in read_includes(root, path, files[path]):
            form = include_form_fault(path, quoted, included, known)
            if form:
                faults.append("%s:%d: includes %s: %s" % (path, number, included, form))
                continue
            if not quoted or included not in known:
                continue  # not the tree's (a system or third-party header)
            target = plan.folder_owner.get(os.path.dirname(included))
            if target is None or target == component:
                continue
            if not plan.may_include(component, target, test):
                faults.append("%s:%d: includes %s: %s (%s) may not use %s (%s)"
                              % (path, number, included, component, plan.components[component]["library"] or "program",
                                 target, plan.components[target]["library"] or "test support"))
    return faults


def check_manifest(plan, manifest_path):
    faults = []
    groups = {}
    libraries = {}
    with open(manifest_path, encoding="utf-8") as stream:
        for line in stream:
            parts = line.split()
            if not parts:
                continue
            if parts[0] == "group":
                groups[parts[1]] = parts[2].split(",") if len(parts) > 2 else []
                continue
            name = parts[0]
            folders = parts[1].split(",") if len(parts) > 1 and parts[1] else []
            deps = parts[2].split(",") if len(parts) > 2 and parts[2] else []
            libraries[name] = (folders, deps)

    def expand(names):
        result = set()
        for name in names:
            if name in groups:
                result |= expand(groups[name])
            else:
                result.add(name)
        return result

    faults += check_one_folder_each(plan, libraries)
    for name, (folders, deps) in sorted(libraries.items()):
        if name not in plan.libraries:
            faults.append("CMake library %s is not in ARCHITECTURE.md's Libraries table" % name)
            continue
        for folder in folders:
            owner = plan.folder_owner.get(folder)
            if owner is None or plan.components[owner]["library"] != name:
                faults.append("CMake library %s builds folder %s, which ARCHITECTURE.md gives to %s"
                              % (name, folder, plan.components[owner]["library"] if owner else "no component"))
        allowed = plan.library_closure(name)
        for dep in sorted(expand(deps)):
            if dep not in allowed:
                faults.append("CMake library %s links %s, which ARCHITECTURE.md does not let it use" % (name, dep))
    return faults


def is_under(folder, root):
    return folder == root or folder.startswith(root + "/")


def check_one_folder_each(plan, libraries):
    """Each library is one folder and the folders under it: its folders share a root that is one of
    them, and no other library builds a folder under that root (its own test support aside).
    Libraries the plan lists as still of several folders are let pass while they are."""
    faults = []
    roots = {}
    for name, (folders, _) in sorted(libraries.items()):
        if not folders:
            continue
        root = min(folders, key=lambda folder: (folder.count("/"), folder))
        # A library whose sources all sit in subfolders has its root in the plan: the shallowest
        # folder of its own components that holds them all.
        for component in plan.components.values():
            if component["library"] != name or component["test_support"]:
                continue
            for folder in component["folders"]:
                if folder.count("/") < root.count("/") and all(is_under(f, folder) for f in folders):
                    root = folder
        spread = [folder for folder in folders if not is_under(folder, root)]
        roots[name] = (root, spread)
    for name, (root, spread) in sorted(roots.items()):
        nested = []
        for other, (other_root, _) in sorted(roots.items()):
            if other == name or not is_under(other_root, root):
                continue
            owner = plan.folder_owner.get(other_root)
            component = plan.components.get(owner) if owner else None
            if component and component["test_support"] and component["serves"] == name:
                continue  # the library's own test support
            nested.append("%s (%s)" % (other, other_root))
        split = name in plan.several_folders
        if spread or nested:
            if split:
                continue
            if spread:
                faults.append("CMake library %s is not one folder: %s and %s" % (name, root, ", ".join(sorted(spread))))
            if nested:
                faults.append("CMake library %s has other libraries inside its folder %s: %s"
                              % (name, root, ", ".join(nested)))
        elif split:
            faults.append("CMake library %s is one folder now: take it off ARCHITECTURE.md's list of libraries "
                          "of several folders" % name)
    return faults


EVENT_LIST = "Runtime/Core/Kernel/Startup/GlobalCallbacks.h"
EVENT_ENTRY = re.compile(r"^\s*X(A?)\((\d+),\s*(\w+),(?:\s*(\d+),)?")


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
        documented.append((int(row[0]), split_names(row[1])[0]))
    if listed == documented:
        return []
    return ["ARCHITECTURE.md's event table does not match %s: %s there, %s here"
            % (EVENT_LIST, listed, documented)]


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
    parser.add_argument("--architecture", help="the plan (default: <root>/ARCHITECTURE.md)")
    parser.add_argument("--manifest", help="CMake's list of libraries (orvex_libraries.txt)")
    parser.add_argument("--inject", action="append", default=[], metavar="PATH=TEXT",
                        help="check as if the file existed with this text (for testing the check)")
    args = parser.parse_args(argv)
    root = os.path.abspath(args.root)
    architecture = args.architecture or os.path.join(root, "ARCHITECTURE.md")
    injected = {}
    for item in args.inject:
        path, separator, text = item.partition("=")
        if not separator:
            parser.error("--inject takes PATH=TEXT")
        injected[path] = text.replace("\\n", "\n")
    try:
        with open(architecture, encoding="utf-8") as stream:
            text = stream.read()
        plan = Plan(text)
        faults = check_events(root, text) if os.path.exists(os.path.join(root, EVENT_LIST)) else []
    except (OSError, ValueError, PlanError) as error:
        print("%s: %s" % (architecture, error), file=sys.stderr)
        return 2
    faults += check_tree(root, plan, injected)
    if args.manifest:
        faults += check_manifest(plan, args.manifest)
    for fault in faults:
        print(fault)
    if faults:
        print("%d includes or libraries go against ARCHITECTURE.md." % len(faults))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
