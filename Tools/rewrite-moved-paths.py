#!/usr/bin/env python3
"""Rewrites paths of folders and files that moved, in every tracked text file (includes, CMake
files, documents, scripts), from the list in Tools/moved-paths.txt ("<old> <new>" per line, oldest
first). Run it after merging work that was written before a move:
    Tools/rewrite-moved-paths.py            # rewrite the tree
    Tools/rewrite-moved-paths.py --check    # only list the files that still name an old path
"""

import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
SUFFIXES = (".h", ".cpp", ".c", ".inc", ".def", ".md", ".txt", ".cmake", ".py", ".sh", ".json", ".desc")


def moves():
    with open(os.path.join(HERE, "moved-paths.txt"), encoding="utf-8") as stream:
        for line in stream:
            line = line.split("#", 1)[0].strip()
            if line:
                old, new = line.split()
                yield old, new


def main(argv):
    check = "--check" in argv
    pairs = list(moves())
    # A path is replaced where it stands whole: not inside a longer folder name.
    patterns = [(re.compile(r"(?<![\w/])" + re.escape(old) + r"(?=[/\"'\s>:),;`]|$)"), new) for old, new in pairs]
    files = subprocess.check_output(["git", "ls-files"], cwd=ROOT, text=True).split("\n")
    named = []
    for path in files:
        if not path or path == "Tools/moved-paths.txt":
            continue
        if not (path.endswith(SUFFIXES) or os.path.basename(path) in ("CMakeLists.txt", "dev", "run")):
            continue
        full = os.path.join(ROOT, path)
        if not os.path.isfile(full):
            continue
        with open(full, encoding="utf-8", errors="surrogateescape") as stream:
            text = stream.read()
        changed = text
        for pattern, new in patterns:
            changed = pattern.sub(new, changed)
        if changed != text:
            named.append(path)
            if not check:
                with open(full, "w", encoding="utf-8", errors="surrogateescape") as stream:
                    stream.write(changed)
    for path in named:
        print(path)
    return 1 if check and named else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
