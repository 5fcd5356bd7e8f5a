#!/usr/bin/env python3
"""Fails when the level data generator's includes tangle or reach into the tests.

The generator is a library of a .cpp file per level family behind headers that declare what
each writes. A header that includes a header which includes it back (directly or through
others) makes the pair one unit again, whose order of inclusion decides what compiles; and the
product's level data must not depend on the test support. So, for the files of this folder:
- no header's includes lead back to itself through the folder's headers;
- no file includes a header of the test tree (tests/, or a path only tests/ holds).

Usage: check_includes.py <source tree>
Prints each include circle (as the chain of headers that closes it) and each test header
included, and exits 1 when there is any, 0 otherwise.
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
FOLDER = "tools/leveldata"


def includes(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return [m.group(1) for m in map(INCLUDE.match, f) if m]


def is_test_header(root, name):
    if name.startswith("tests/"):
        return True
    # A path the compiler finds only below tests/ (which the tests' include paths name).
    return not os.path.exists(os.path.join(root, name)) and os.path.exists(os.path.join(root, "tests", name))


def circles(graph):
    """Each circle once, as the chain of headers from its first to itself."""
    found, done, chain = [], set(), []

    def visit(node):
        chain.append(node)
        for nxt in sorted(graph.get(node, ())):
            if nxt in chain:
                circle = chain[chain.index(nxt):] + [nxt]
                found.append(circle)
            elif nxt not in done:
                visit(nxt)
        chain.pop()
        done.add(node)

    for node in sorted(graph):
        if node not in done:
            visit(node)
    return found


def main():
    if len(sys.argv) != 2:
        print("usage: check_includes.py <source tree>", file=sys.stderr)
        return 2
    root = sys.argv[1]
    folder = os.path.join(root, FOLDER)
    graph, faults = {}, []
    for name in sorted(os.listdir(folder)):
        if not name.endswith((".h", ".cpp")):
            continue
        own = FOLDER + "/" + name
        names = includes(os.path.join(folder, name))
        for included in names:
            if is_test_header(root, included):
                faults.append(f"{own} includes the test header {included}")
        if name.endswith(".h"):
            graph[own] = {n for n in names if n.startswith(FOLDER + "/") and n.endswith(".h") and n != own}
    for circle in circles(graph):
        faults.append("include circle: " + " -> ".join(circle))
    for fault in faults:
        print(fault)
    if faults:
        return 1
    print(f"{len(graph)} headers of {FOLDER}: no include circle, no test header")
    return 0


if __name__ == "__main__":
    sys.exit(main())
