#!/usr/bin/env python3
"""Groups an area's source files into batches that compile as one translation unit each.

A batch file includes its sources one after another, so the names a source keeps to
itself (an anonymous namespace, statics, constants, types and macros of the .cpp) are
seen by the sources after it. Two sources that declare one such name never share a
batch: in one translation unit they would either not compile or, worse, overload each
other so that a call silently reaches the other file's helper. A source with a
"using namespace" at namespace scope is compiled on its own: the names it brings in
would meet those of the files before it and reach the files after it.

Batches keep the sources in their order, so objects are linked and static objects
constructed in the same order as when every source is compiled on its own.

Usage: kelto_unity_batches.py [--cache <file>] <batch size> <source> ...
Prints one line per source: the batch number, a tab, the source.
With --cache, each source's names are kept in <file> by its size and time of change, and read
from there while the source is unchanged: reading every source took about 13 s of each configure.
"""
import hashlib
import json
import os
import re
import sys

TOKEN = re.compile(r"[A-Za-z_]\w*|::|\S")
KEYWORDS = {
    "alignas", "alignof", "auto", "bool", "break", "case", "catch", "char", "char8_t", "char16_t",
    "char32_t", "class", "const", "consteval", "constexpr", "constinit", "const_cast", "continue",
    "decltype", "default", "delete", "do", "double", "dynamic_cast", "else", "enum", "explicit",
    "export", "extern", "false", "float", "for", "friend", "goto", "if", "inline", "int", "long",
    "mutable", "namespace", "new", "noexcept", "nullptr", "operator", "private", "protected",
    "public", "register", "reinterpret_cast", "return", "short", "signed", "sizeof", "static",
    "static_assert", "static_cast", "struct", "switch", "template", "this", "thread_local", "throw",
    "true", "try", "typedef", "typeid", "typename", "union", "unsigned", "using", "virtual", "void",
    "volatile", "wchar_t", "while", "final", "override",
}


def strip(text):
    """The text without comments, literals and line continuations; directives kept as lines."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            i = n if j < 0 else j + 2
            out.append(" ")
        elif c == 'R' and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            m = re.match(r'R"([^(\s]*)\(', text[i:])
            if m:
                end = text.find(")" + m.group(1) + '"', i)
                i = n if end < 0 else end + len(m.group(1)) + 2
                out.append('""')
            else:
                out.append(c)
                i += 1
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            # A digit separator (1'000) is not a character literal.
            if c == "'" and i > 0 and text[i - 1].isalnum() and j < n and text[j] == c and j - i > 3:
                out.append(c)
                i += 1
                continue
            i = j + 1
            out.append('""')
        elif c == "\\" and text.startswith("\\\n", i):
            i += 2
        else:
            out.append(c)
            i += 1
    return "".join(out)


def declared_names(path):
    """Names a source declares at namespace scope, and whether it has a using-directive there."""
    with open(path, encoding="utf-8", errors="replace") as f:
        text = strip(f.read())
    names = set()
    code = []
    for line in text.split("\n"):
        s = line.strip()
        if s.startswith("#"):
            m = re.match(r"#\s*define\s+([A-Za-z_]\w*)", s)
            if m:
                names.add(m.group(1))
            continue
        code.append(line)
    tokens = TOKEN.findall("\n".join(code))
    using_directive = False
    stack = []          # "ns" for a namespace's braces, "enum" for an unscoped enum's, "x" else
    statement = []      # tokens of the current declaration at namespace scope
    pending = None      # what the next "{" opens

    def at_namespace_scope():
        return all(k == "ns" for k in stack)

    def declaration(stmt):
        # Skip template parameter lists and attributes.
        toks = []
        depth = 0
        i = 0
        while i < len(stmt):
            t = stmt[i]
            if t == "template" and i + 1 < len(stmt) and stmt[i + 1] == "<":
                depth, i = 1, i + 2
                while i < len(stmt) and depth:
                    depth += {"<": 1, ">": -1}.get(stmt[i], 0)
                    i += 1
                continue
            if t == "[" and i + 1 < len(stmt) and stmt[i + 1] == "[":
                while i < len(stmt) and not (stmt[i] == "]" and i + 1 < len(stmt) and stmt[i + 1] == "]"):
                    i += 1
                i += 2
                continue
            toks.append(t)
            i += 1
        # Uses of macros in capitals that end without ";" lead the declaration after them.
        while len(toks) > 1 and re.match(r"[A-Z_][A-Z0-9_]*$", toks[0]) and toks[1] == "(":
            depth, i = 1, 2
            while i < len(toks) and depth:
                depth += {"(": 1, ")": -1}.get(toks[i], 0)
                i += 1
            toks = toks[i:]
        if not toks:
            return
        if toks[0] == "using":
            if len(toks) > 1 and toks[1] == "namespace":
                nonlocal using_directive
                using_directive = True
            elif len(toks) > 2 and toks[2] == "=":
                names.add(toks[1])
            else:
                # A using-declaration brings its last name into this scope.
                for t in reversed(toks):
                    if re.match(r"[A-Za-z_]\w*$", t) and t not in KEYWORDS:
                        names.add(t)
                        break
            return
        if toks[0] in ("static_assert", "namespace", "friend"):
            return
        for k, t in enumerate(toks):
            if t in ("struct", "class", "union", "enum"):
                j = k + 1
                while j < len(toks) and toks[j] in ("class", "struct"):
                    j += 1
                if j < len(toks) and re.match(r"[A-Za-z_]\w*$", toks[j]) and toks[j] not in KEYWORDS:
                    if j + 1 >= len(toks) or toks[j + 1] != "::":
                        names.add(toks[j])
                return
        if toks[0] == "typedef":
            # The declared name: the last identifier outside brackets, or the one after "(*".
            for k in range(len(toks) - 2):
                if toks[k] == "(" and toks[k + 1] == "*" and re.match(r"[A-Za-z_]\w*$", toks[k + 2]):
                    names.add(toks[k + 2])
                    return
            for t in reversed(toks):
                if re.match(r"[A-Za-z_]\w*$", t) and t not in KEYWORDS:
                    names.add(t)
                    return
            return
        # A function or variable: each identifier that ends a declarator at bracket depth 0.
        depth = 0
        angle = 0
        k = 0
        while k < len(toks):
            t = toks[k]
            if t in ("(", "[", "{"):
                if depth == 0 and t == "(" and k == 1:
                    return  # a macro's use at namespace scope, not a declaration
                if depth == 0 and angle == 0 and k > 0:
                    cand = toks[k - 1]
                    if re.match(r"[A-Za-z_]\w*$", cand) and cand not in KEYWORDS and \
                            (k < 2 or toks[k - 2] not in ("::", "~", "operator", ".", "->")):
                        names.add(cand)
                    if t == "(":
                        # Parameters follow; a function's declarator ends here.
                        return
                depth += 1
            elif t in (")", "]", "}"):
                depth -= 1
            elif t == "<" and depth == 0:
                angle += 1
            elif t == ">" and depth == 0 and angle:
                angle -= 1
            elif t in ("=", ",", ";") and depth == 0 and angle == 0 and k > 0:
                cand = toks[k - 1]
                if re.match(r"[A-Za-z_]\w*$", cand) and cand not in KEYWORDS and \
                        (k < 2 or toks[k - 2] not in ("::", "operator")):
                    names.add(cand)
                if t == "=":
                    # An initialiser follows: the next declarator starts after its comma.
                    level = 0
                    while k + 1 < len(toks) and not (toks[k + 1] == "," and level == 0):
                        k += 1
                        if toks[k] in ("(", "[", "{"):
                            level += 1
                        elif toks[k] in (")", "]", "}"):
                            level -= 1
            k += 1

    enum_expect = False
    for t in tokens:
        if at_namespace_scope():
            if t == "{":
                head = statement
                # A literal is two quote tokens, so 'extern "C" {' is ["extern", '"', '"'].
                if head and head[0] == "namespace" or (head[:1] == ["extern"] and head[1:] == ['"', '"']):
                    stack.append("ns")
                elif "enum" in head and not any(x in ("class", "struct") for x in head[head.index("enum") + 1:head.index("enum") + 2]):
                    declaration(head + [";"])
                    stack.append("enum")
                    enum_expect = True
                else:
                    declaration(head + ["{"])
                    stack.append("x")
                statement = []
            elif t == "}":
                if stack:
                    stack.pop()
                statement = []
            elif t == ";":
                declaration(statement + [";"])
                statement = []
            elif t == "namespace" and statement and statement[-1] != "using":
                # A namespace always starts a declaration of its own.
                declaration(statement + [";"])
                statement = [t]
            else:
                statement.append(t)
        else:
            if t == "{":
                stack.append("x")
                enum_expect = False
            elif t == "}":
                stack.pop()
                enum_expect = False
                if at_namespace_scope():
                    statement = []  # a trailing declarator ("} xName;") may follow
            elif stack[-1] == "enum" and len(stack) and all(k == "ns" for k in stack[:-1]):
                if enum_expect and re.match(r"[A-Za-z_]\w*$", t):
                    names.add(t)
                    enum_expect = False
                elif t == ",":
                    enum_expect = True
    return names, using_directive


def load_cache(path):
    """The kept names, or none when the file is missing, damaged or made by another version of this script."""
    try:
        with open(path, encoding="utf-8") as f:
            cache = json.load(f)
        if cache.get("script") == SCRIPT and isinstance(cache.get("sources"), dict):
            return cache
    except (OSError, ValueError):
        pass
    return {"script": SCRIPT, "sources": {}}


def save_cache(path, cache):
    # Written whole beside the old file and renamed over it, so that a configure stopped part way
    # leaves the old cache or the new one, never half of one.
    temporary = path + ".new"
    with open(temporary, "w", encoding="utf-8") as f:
        json.dump(cache, f)
    os.replace(temporary, path)


def cached_names(cache, source):
    info = os.stat(source)
    stamp = [info.st_size, info.st_mtime_ns]
    kept = cache["sources"].get(source)
    if kept and kept[0] == stamp:
        return set(kept[1]), kept[2]
    names, directive = declared_names(source)
    cache["sources"][source] = [stamp, sorted(names), directive]
    cache["changed"] = True
    return names, directive


with open(__file__, "rb") as script_file:
    SCRIPT = hashlib.sha1(script_file.read()).hexdigest()


def main():
    args = sys.argv[1:]
    cache_path = None
    if len(args) >= 2 and args[0] == "--cache":
        cache_path, args = args[1], args[2:]
    size = int(args[0])
    sources = args[1:]
    cache = load_cache(cache_path) if cache_path else None
    batch, members, taken, count = 0, 0, set(), 0
    for source in sources:
        names, directive = cached_names(cache, source) if cache else declared_names(source)
        if members and (members >= size or names & taken or directive):
            batch, members, taken = batch + 1, 0, set()
        print("%d\t%s" % (batch, source))
        members += 1
        taken |= names
        if directive:
            batch, members, taken = batch + 1, 0, set()
    if cache and cache.pop("changed", False):
        save_cache(cache_path, cache)
    return 0


if __name__ == "__main__":
    sys.exit(main())
