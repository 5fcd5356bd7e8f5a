#!/usr/bin/env python3
"""Fails when two test files of one area define a free function of the same name.

An area's test files are compiled in batches, so the helpers of one file are seen by
the next files of its batch. Two helpers of the same name then either fail to compile
or, worse, overload each other, and a test silently calls the other file's helper.
Which files share a batch changes as files come and go, so every file-local function
name must be unique within its area.

Usage: check_file_local_names.py <source tree>
"""
import collections
import os
import re
import sys

# A free function defined at the start of a line: a return type, then the name and "(",
# and not a declaration ending in ";". Members and nested helpers are indented.
DEFINITION = re.compile(
    r"^(?:static\s+|inline\s+|constexpr\s+)*"
    r"(?!return\b|else\b|TEST|typedef\b|using\b|namespace\b|case\b|template\b)"
    r"[A-Za-z_][\w:<>,\s\*&]*?[\s\*&>](\w+)\s*\((?!.*;\s*$)")


# Stand-ins for product functions of the same name, each inside a namespace of its own test
# variant (a test of a built-in unit test that must fail): they must keep the product's name.
STAND_INS = {"FloatToInt_Near", "FloatToInt_Chop"}


def areas(root):
    """The areas with tests, longest first, from the top-level CMakeLists.txt."""
    with open(os.path.join(root, "CMakeLists.txt"), encoding="utf-8") as f:
        found = [line.strip() for line in f if re.match(r"^\s+(kelto|project)/\S+\s*$", line)]
    return sorted(found, key=len, reverse=True)


def definitions(path):
    names = set()
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            m = DEFINITION.match(line)
            if m and "::" not in line.split("(")[0].split()[-1] and m.group(1) not in ("main", "operator"):
                names.add(m.group(1))
    return names


def main():
    root = sys.argv[1]
    tests = os.path.join(root, "tests")
    programs = areas(root)
    if not programs:
        print("no test areas found in " + os.path.join(root, "CMakeLists.txt"))
        return 2
    defined = collections.defaultdict(lambda: collections.defaultdict(list))
    for folder, _, files in os.walk(tests):
        for name in sorted(files):
            if not name.endswith(".cpp"):
                continue
            rel = os.path.relpath(os.path.join(folder, name), tests)
            area = next((a for a in programs if rel.startswith(a + "/")), None)
            if area:
                for function in definitions(os.path.join(folder, name)):
                    defined[area][function].append(rel)
    clashes = 0
    for area in sorted(defined):
        for function, files in sorted(defined[area].items()):
            if len(files) > 1 and function not in STAND_INS:
                clashes += 1
                print("%s: '%s' is defined in %s" % (area, function, ", ".join(sorted(files))))
    if clashes:
        print("%d file-local function names are defined in more than one file of an area;"
              " give each file's helper a name of its own" % clashes)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
