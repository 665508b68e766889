#!/usr/bin/env python3
"""The include rules of the source tree, checked on every #include "..." line.

The code lives on floors; a file may include its own area and the floors below it, never one
above. api and export stand beside app, screens and program: they see the bottom floor and
each other, and the core's upper floors and they never include one another. The front ends
(each folder of src/platform and of tools) stand on top: they may include any floor, but no
other front end, and a tool includes no screen. Quoted includes are resolved as the compiler
would find them (the file's folder, then src/, then a unique file of that name in the tree);
includes of files that are not in the tree (system and generated headers) are not checked.

  include_rules.py ROOT        checks ROOT/src and ROOT/tools; exit 1 listing each offence
  include_rules.py --self-test checks the checker on small made-up trees
"""
import os
import posixpath
import re
import sys
import tempfile

# The floors, from the bottom. A file in an area not listed here is an offence of its own,
# so that a new folder is placed on a floor when it is made.
FLOORS = {
    "data": 0, "display": 0, "domain": 0,
    "app": 1,
    "screens": 2,
    "program": 3,
    "export": 1, "web": 1, "api": 2,   # beside: see BESIDE
    "front end": 9,          # src/platform/* and tools/*
}
BESIDE = {"export", "web", "api"}
TABLE = "tests/layout/include_rules.py"
CORE_UPPER = {"app", "screens", "program"}
NOT_FOR_TOOLS = {"screens", "program"}

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SOURCES = (".h", ".hpp", ".cpp", ".cc")


def area_of(rel):
    """(area, front end name or None) of a path relative to the root; area None if unplaced."""
    parts = rel.split("/")
    if parts[0] == "tools" and len(parts) > 2:
        return "front end", "tools/" + parts[1]
    if parts[0] == "src" and len(parts) > 2 and parts[1] == "platform":
        return ("front end", "src/platform/" + parts[2]) if len(parts) > 3 else (None, None)
    if parts[0] == "src" and len(parts) > 2:
        return (parts[1] if parts[1] in FLOORS else None), None
    return None, None


def offence(src, dst):
    """Why a file in area src may not include one in area dst (each (area, front end)), or None."""
    (a, fa), (b, fb) = src, dst
    if a == b and fa == fb:
        return None
    if a == "front end":
        if b == "front end":
            return "a front end includes another front end (%s)" % fb
        if fa.startswith("tools/") and b in NOT_FOR_TOOLS:
            return "a tool includes %s, which only the program's front ends may" % b
        return None
    if b == "front end":
        return "%s includes a front end (%s)" % (a, fb)
    if (a in BESIDE and b in CORE_UPPER) or (a in CORE_UPPER and b in BESIDE):
        return "%s includes %s: they stand beside each other" % (a, b)
    if FLOORS[b] > FLOORS[a]:
        return "%s (floor %d) includes %s, a floor above (%d)" % (a, FLOORS[a], b, FLOORS[b])
    return None


def sources(root):
    for top in ("src", "tools"):
        for folder, _, names in os.walk(os.path.join(root, top)):
            for name in sorted(names):
                if name.endswith(SOURCES):
                    yield os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")


def check(root):
    files = sorted(sources(root))
    known = set(files)
    by_suffix = {}
    for f in files:
        parts = f.split("/")
        for i in range(len(parts)):
            by_suffix.setdefault("/".join(parts[i:]), []).append(f)

    def resolve(rel, name):
        for candidate in (posixpath.normpath(posixpath.join(posixpath.dirname(rel), name)),
                          "src/" + name):
            if candidate in known:
                return candidate
        found = by_suffix.get(name, [])
        return found[0] if len(found) == 1 else None

    problems = []
    for rel in files:
        here = area_of(rel)
        if here[0] is None:
            problems.append("%s: its folder has no floor in the table of %s" % (rel, TABLE))
            continue
        with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as text:
            for number, line in enumerate(text, 1):
                m = INCLUDE.match(line)
                target = m and resolve(rel, m.group(1))
                if not target:
                    continue
                there = area_of(target)
                why = offence(here, there) if there[0] else None
                if why:
                    problems.append('%s:%d: #include "%s": %s' % (rel, number, m.group(1), why))
    return problems


# Made-up trees: the files (path: included names) and the offence expected ("" for none).
SELF_TEST = [
    ({"src/display/a.h": [], "src/data/b.h": ["display/a.h"]}, ""),
    ({"src/screens/s.h": [], "src/display/a.h": ["screens/s.h"]}, "src/display/a.h:1"),
    ({"src/program/p.h": [], "src/screens/s.h": ["program/p.h"]}, "a floor above"),
    ({"src/screens/s.h": [], "src/api/x.h": ["screens/s.h"]}, "beside"),
    ({"src/api/x.h": [], "src/app/a.h": ["api/x.h"]}, "beside"),
    ({"src/export/e.h": [], "src/api/x.h": ["export/e.h"]}, ""),
    ({"src/platform/replay/r.h": [], "src/platform/server/s.cpp": ["platform/replay/r.h"]},
     "another front end"),
    ({"src/platform/sdl/w.h": [], "src/display/d.h": ["platform/sdl/w.h"]}, "includes a front end"),
    ({"src/screens/s.h": [], "tools/query/q.cpp": ["screens/s.h"]}, "a tool includes screens"),
    ({"tools/query/q.h": [], "tools/query/q.cpp": ["q.h"], "src/data/d.h": []}, ""),
    ({"tools/check/c.h": [], "tools/query/q.cpp": ["c.h"]}, "another front end"),
    ({"src/wiring/w.h": []}, "has no floor"),
    ({"src/data/d.h": ["zlib_generated.h"]}, ""),
]


def self_test():
    failures = 0
    for files, expected in SELF_TEST:
        with tempfile.TemporaryDirectory() as root:
            for path, includes in files.items():
                os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
                with open(os.path.join(root, path), "w") as f:
                    f.write("".join('#include "%s"\n' % i for i in includes) + "int x;\n")
            report = "\n".join(check(root))
        if (expected == "") != (report == "") or expected not in report:
            failures += 1
            print("self-test: %s: expected %r, got %r" % (sorted(files), expected, report))
    print("self-test: %d of %d cases right" % (len(SELF_TEST) - failures, len(SELF_TEST)))
    return 1 if failures else 0


def main(argv):
    if argv[1:] == ["--self-test"]:
        return self_test()
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    problems = check(argv[1])
    for p in problems:
        print(p)
    if problems:
        print("%d include(s) break the layout rules (docs/architecture.md)" % len(problems))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
