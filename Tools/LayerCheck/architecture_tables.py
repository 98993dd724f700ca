#!/usr/bin/env python3
"""Writes ARCHITECTURE.md's table of libraries from the CMake graph, or checks that it is current.

The table sits between the two marker lines below; everything in it comes from the libraries'
orvex_add_library calls (the graph CMake writes, build/<preset>/orvex_libraries.txt): each library
with its folder, the libraries and groups it links, whether it is a module, and its private
headers, lowest first. Beside the table the check holds the rest of the document, and
CONTRIBUTING.md, to the tree: every backticked path under the tree's roots exists, and every
backticked engine name (orvex_...) is a library, group or program of the graph.

    architecture_tables.py --manifest build/default/orvex_libraries.txt           # check
    architecture_tables.py --manifest build/default/orvex_libraries.txt --write   # rewrite the table

Exit status: 0 when the document is current, 1 with one line per difference, 2 on wrong usage.
"""

import argparse
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import layer_check  # noqa: E402

BEGIN = "<!-- The table of libraries is written by Tools/LayerCheck/architecture_tables.py --write: do not edit it. -->"
END = "<!-- End of the table of libraries. -->"
PATH_ROOTS = ("Runtime/", "Platform/", "Scripts/", "Classes/", "Tools/", "artifacts/", "bench/", "Data/", "docs/", "cmake/")
# Engine names the document may use that are no target of the graph: name patterns and what the
# build defines outside orvex_add_library (the test support's view, the all-libraries target).
OTHER_NAMES = ("orvex_test_support", "orvex_all_libraries", "orvex_benchmarks", "orvex_layer_check",
               "orvex_layer_check_tests", "orvex_architecture_tables", "orvex_script_<subsystem>")


def order_lowest_first(graph):
    """The libraries, each after every library it links (ties by name)."""
    placed = []
    done = set()

    def visit(name, stack):
        if name in done or name in stack:
            return
        stack.add(name)
        for used in sorted(graph.expand(graph.libraries[name]["deps"])):
            if used in graph.libraries:
                visit(used, stack)
        stack.discard(name)
        done.add(name)
        placed.append(name)

    for name in sorted(graph.libraries):
        visit(name, set())
    return placed


def names(items):
    return ", ".join("`%s`" % item for item in items) if items else "—"


def library_table(graph):
    lines = ["| library | folder | links | module | private headers |", "|---|---|---|---|---|"]
    for name in order_lowest_first(graph):
        library = graph.libraries[name]
        folder = os.path.commonpath(library["dirs"]) if library["dirs"] else "—"
        lines.append("| `%s` | %s | %s | %s | %s |" % (
            name, "`%s`" % folder if library["dirs"] else "—", names(library["deps"]),
            "module" if library["module"] else "—", names(library["private"])))
    for name in sorted(graph.groups):
        lines.append("| `%s` (group) | — | %s | — | — |" % (name, names(graph.groups[name])))
    return lines


def replace_table(text, table):
    lines = text.splitlines()
    try:
        begin = lines.index(BEGIN)
        end = lines.index(END, begin)
    except ValueError:
        raise ValueError("ARCHITECTURE.md has no table markers (%s ... %s)" % (BEGIN, END))
    return "\n".join(lines[:begin + 1] + table + lines[end:]) + "\n"


# The section about subsystems still to come names their folders before they exist.
COMING = "## Where the subsystems still to come attach"


def cmake_functions(root):
    """The names of the build's CMake functions (cmake/*.cmake), which the document may name."""
    found = set()
    folder = os.path.join(root, "cmake")
    for name in os.listdir(folder) if os.path.isdir(folder) else []:
        if name.endswith(".cmake"):
            with open(os.path.join(folder, name), encoding="utf-8") as stream:
                found |= set(re.findall(r"^function\((\w+)", stream.read(), re.MULTILINE))
    return found


def document_faults(root, text, graph, name="ARCHITECTURE.md"):
    """Backticked paths that do not exist and engine names the graph does not know."""
    faults = []
    known = set(graph.libraries) | set(graph.groups) | set(graph.programs) | set(OTHER_NAMES) | cmake_functions(root)
    section = None
    for number, line in enumerate(text.splitlines(), 1):
        if line.startswith("## "):
            section = line.strip()
        if section == COMING:
            continue
        for item in re.findall(r"`([^`]+)`", line):
            if item.startswith(PATH_ROOTS) and not any(mark in item for mark in "<*{ "):
                path = item.split(":")[0].rstrip("/")
                if not os.path.exists(os.path.join(root, path)):
                    faults.append("%s:%d: names %s, which is not in the tree" % (name, number, path))
            elif re.fullmatch(r"orvex_[a-z0-9_<>]+", item) and item not in known:
                faults.append("%s:%d: names %s, which is no library, group or program of the build"
                              % (name, number, item))
    return faults


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
    parser.add_argument("--manifest", required=True, help="CMake's graph of libraries (orvex_libraries.txt)")
    parser.add_argument("--architecture", help="the document (default: <root>/ARCHITECTURE.md)")
    parser.add_argument("--write", action="store_true", help="rewrite the table instead of checking it")
    args = parser.parse_args(argv)
    root = os.path.abspath(args.root)
    path = args.architecture or os.path.join(root, "ARCHITECTURE.md")
    try:
        with open(args.manifest, encoding="utf-8") as stream:
            graph = layer_check.Graph(stream.read())
        with open(path, encoding="utf-8") as stream:
            text = stream.read()
        current = replace_table(text, library_table(graph))
    except (OSError, ValueError, layer_check.ManifestError) as error:
        print("architecture tables: %s" % error, file=sys.stderr)
        return 2
    if args.write:
        if current != text:
            with open(path, "w", encoding="utf-8") as stream:
                stream.write(current)
        faults = document_faults(root, current, graph)
    else:
        faults = []
        if current != text:
            faults.append("ARCHITECTURE.md's table of libraries is not the build's: run "
                          "Tools/LayerCheck/architecture_tables.py --manifest %s --write" % args.manifest)
        faults += document_faults(root, text, graph)
    # CONTRIBUTING.md names the same folders and libraries.
    contributing = os.path.join(root, "CONTRIBUTING.md")
    if args.architecture is None and os.path.exists(contributing):
        with open(contributing, encoding="utf-8") as stream:
            faults += document_faults(root, stream.read(), graph, "CONTRIBUTING.md")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
