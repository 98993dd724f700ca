#!/usr/bin/env python3
"""Writes the documents' tables from the build's declarations, or checks that they are current.

Each table sits between two marker lines; everything in it comes from CMake's declarations:
  - ARCHITECTURE.md's table of libraries, from the libraries' orvex_add_library calls (the graph
    CMake writes, build/<preset>/orvex_libraries.txt): each library with its folder, the libraries
    and groups it links, whether it is a module, and its public headers, lowest first;
  - CONTRIBUTING.md's layout table, from the same calls' SUMMARY (build/<preset>/orvex_library_summaries.txt
    beside the graph): each library's folder, what lives there and the library, by folder;
  - docs/Testing.md's table of fuzz targets, from the orvex_add_fuzzer calls (FEEDS, SEED_FILES,
    KEYWORDS and MAX_LEN; build/<preset>/orvex_fuzz_targets.txt beside the graph), in the order of
    their declarations.
Beside the tables the check holds the rest of ARCHITECTURE.md, and CONTRIBUTING.md, to the tree:
every backticked path under the tree's roots exists, and every backticked engine name (orvex_...)
is a library, group or program of the graph.

    architecture_tables.py --manifest build/default/orvex_libraries.txt           # check
    architecture_tables.py --manifest build/default/orvex_libraries.txt --write   # rewrite the tables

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
FUZZ_BEGIN = ("<!-- The table of fuzz targets is written by Tools/LayerCheck/architecture_tables.py --write from the "
              "orvex_add_fuzzer calls: do not edit it. -->")
FUZZ_END = "<!-- End of the table of fuzz targets. -->"
LAYOUT_BEGIN = ("<!-- The layout table is written by Tools/LayerCheck/architecture_tables.py --write from the "
                "orvex_add_library calls' SUMMARY: do not edit it. -->")
LAYOUT_END = "<!-- End of the layout table. -->"
PATH_ROOTS = ("Runtime/", "Platform/", "Scripts/", "Classes/", "Tools/", "bench/", "Data/", "docs/", "cmake/")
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
    lines = ["| library | folder | links | module | public headers |", "|---|---|---|---|---|"]
    for name in order_lowest_first(graph):
        library = graph.libraries[name]
        folder = os.path.commonpath(library["dirs"]) if library["dirs"] else "—"
        lines.append("| `%s` | %s | %s | %s | %s |" % (
            name, "`%s`" % folder if library["dirs"] else "—", names(library["deps"]),
            "module" if library["module"] else "—", names(library["public"])))
    for name in sorted(graph.groups):
        lines.append("| `%s` (group) | — | %s | — | — |" % (name, names(graph.groups[name])))
    return lines


def replace_table(text, table, begin_marker=BEGIN, end_marker=END, name="ARCHITECTURE.md"):
    lines = text.splitlines()
    try:
        begin = lines.index(begin_marker)
        end = lines.index(end_marker, begin)
    except ValueError:
        raise ValueError("%s has no table markers (%s ... %s)" % (name, begin_marker, end_marker))
    return "\n".join(lines[:begin + 1] + table + lines[end:]) + "\n"


class FuzzTarget:
    def __init__(self, line):
        fields = line.split("\t")
        if len(fields) != 8:
            raise ValueError("a fuzz target line of %d fields, not 8: %r" % (len(fields), line))
        (self.name, self.home, self.source, max_len, dictionary, self.feeds, self.seeds,
         self.keywords) = fields
        try:
            self.max_len = int(max_len)
        except ValueError:
            raise ValueError("%s: MAX_LEN %r is no number" % (self.name, max_len))
        self.dictionary = dictionary == "1"


def read_fuzz_targets(text):
    return [FuzzTarget(line) for line in text.splitlines() if line.strip()]


def input_size(size):
    """A largest input as the table gives it: whole kilobytes as KB, otherwise bytes."""
    if size == 0:
        return "4 KB"
    if size % 1024 == 0:
        return "%d KB" % (size // 1024)
    return "{:,} bytes".format(size)


def fuzz_table(targets):
    lines = ["| target | what it feeds | seeds (replayed by) | keywords | max length |", "|---|---|---|---|---|"]
    for target in targets:
        lines.append("| `%s` | %s | %s | %s | %s |" % (
            target.name, target.feeds or "—", target.seeds or "—", target.keywords or "—",
            input_size(target.max_len)))
    return lines


def read_summaries(text):
    summaries = {}
    for line in text.splitlines():
        if line.strip():
            name, _, summary = line.partition("\t")
            summaries[name] = summary
    return summaries


def layout_table(graph, summaries):
    lines = ["| folder | what lives there | library |", "|---|---|---|"]
    rows = []
    for name, library in graph.libraries.items():
        if library["dirs"]:
            rows.append((os.path.commonpath(library["dirs"]), name))
    for folder, name in sorted(rows):
        lines.append("| `%s/` | %s | `%s` |" % (folder, summaries.get(name) or "—", name))
    return lines


def layout_faults(graph, summaries):
    faults = []
    for name in sorted(graph.libraries):
        summary = summaries.get(name, "")
        home = graph.libraries[name]["cmake"]
        if not summary.strip():
            faults.append("%s/CMakeLists.txt: orvex_add_library(%s) says no SUMMARY: the layout table needs it"
                          % (home, name))
        elif "|" in summary:
            faults.append("%s/CMakeLists.txt: orvex_add_library(%s): a table cell may not hold '|'" % (home, name))
    return faults


def fuzz_faults(targets):
    """Declarations that leave a cell of the table empty or say the wrong thing of the dictionary."""
    faults = []
    for target in targets:
        where = "%s/CMakeLists.txt: orvex_add_fuzzer(%s)" % (target.home, target.name)
        for keyword, text in (("FEEDS", target.feeds), ("SEED_FILES", target.seeds)):
            if not text.strip():
                faults.append("%s says no %s: the table of fuzz targets needs it" % (where, keyword))
        if target.dictionary and not target.keywords.strip():
            faults.append("%s has a dictionary %s.dict beside %s and says no KEYWORDS"
                          % (where, target.name, target.source))
        if target.keywords.strip() and not target.dictionary:
            faults.append("%s says KEYWORDS but has no dictionary %s.dict beside %s"
                          % (where, target.name, target.source))
        if "|" in target.feeds + target.seeds + target.keywords:
            faults.append("%s: a table cell may not hold '|'" % where)
    return faults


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
    for number, line in enumerate(text.splitlines(), 1):
        for item in re.findall(r"`([^`]+)`", line):
            if item.startswith(PATH_ROOTS) and not any(mark in item for mark in "<*{ "):
                path = item.split(":")[0].rstrip("/")
                if not os.path.exists(os.path.join(root, path)):
                    faults.append("%s:%d: names %s, which is not in the tree" % (name, number, path))
            elif re.fullmatch(r"orvex_[a-z0-9_<>]+", item) and item not in known:
                faults.append("%s:%d: names %s, which is no library, group or program of the build"
                              % (name, number, item))
    return faults


def read(path):
    with open(path, encoding="utf-8") as stream:
        return stream.read()


def write_or_compare(path, text, current, write, what, manifest):
    """Writes the current text when asked to, else a fault when the document is not current."""
    if current == text:
        return []
    if write:
        with open(path, "w", encoding="utf-8") as stream:
            stream.write(current)
        return []
    return ["%s is not the build's: run Tools/LayerCheck/architecture_tables.py --manifest %s --write"
            % (what, manifest)]


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
    parser.add_argument("--manifest", required=True, help="CMake's graph of libraries (orvex_libraries.txt)")
    parser.add_argument("--fuzz-targets", help="CMake's list of fuzz targets (default: orvex_fuzz_targets.txt "
                        "beside the manifest)")
    parser.add_argument("--architecture", help="the document (default: <root>/ARCHITECTURE.md)")
    parser.add_argument("--write", action="store_true", help="rewrite the tables instead of checking them")
    args = parser.parse_args(argv)
    root = os.path.abspath(args.root)
    path = args.architecture or os.path.join(root, "ARCHITECTURE.md")
    fuzz_path = args.fuzz_targets or os.path.join(os.path.dirname(os.path.abspath(args.manifest)),
                                                  "orvex_fuzz_targets.txt")
    testing = os.path.join(root, "docs", "Testing.md")
    contributing = os.path.join(root, "CONTRIBUTING.md")
    summaries_path = os.path.join(os.path.dirname(os.path.abspath(args.manifest)), "orvex_library_summaries.txt")
    try:
        graph = layer_check.Graph(read(args.manifest))
        text = read(path)
        current = replace_table(text, library_table(graph))
        fuzz = None
        layout = None
        if args.architecture is None:
            targets = read_fuzz_targets(read(fuzz_path))
            testing_text = read(testing)
            fuzz = (testing_text, replace_table(testing_text, fuzz_table(targets), FUZZ_BEGIN, FUZZ_END,
                                                "docs/Testing.md"))
            summaries = read_summaries(read(summaries_path))
            contributing_text = read(contributing)
            layout = (contributing_text, replace_table(contributing_text, layout_table(graph, summaries),
                                                       LAYOUT_BEGIN, LAYOUT_END, "CONTRIBUTING.md"))
    except (OSError, ValueError, layer_check.ManifestError) as error:
        print("architecture tables: %s" % error, file=sys.stderr)
        return 2
    faults = write_or_compare(path, text, current, args.write, "ARCHITECTURE.md's table of libraries", args.manifest)
    faults += document_faults(root, current if args.write else text, graph)
    if fuzz is not None:
        faults += fuzz_faults(targets)
        faults += write_or_compare(testing, fuzz[0], fuzz[1], args.write, "docs/Testing.md's table of fuzz targets",
                                   args.manifest)
    if layout is not None:
        faults += layout_faults(graph, summaries)
        faults += write_or_compare(contributing, layout[0], layout[1], args.write, "CONTRIBUTING.md's layout table",
                                   args.manifest)
        # CONTRIBUTING.md names the same folders and libraries.
        faults += document_faults(root, layout[1] if args.write else layout[0], graph, "CONTRIBUTING.md")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
