"""Helpers of scripts/tsan.

suites DIR NARROW PROGRAM=FOLDERS...
    Prints "program<TAB>suite" for every suite of the test programs whose
    source lies in one of FOLDERS (comma-separated; all for none) and whose
    name NARROW (a regular expression, empty: any) finds.
summary LOG SUITES
    Counts the ThreadSanitizer reports of a ctest log (run with
    --output-on-failure: a case with a report fails, so its output is
    there) by test program and by place; exit status 1 when there is any.
"""
import collections
import json
import os
import re
import subprocess
import sys
import tempfile


def list_suites(build_dir, narrow, programs):
    pattern = re.compile(narrow) if narrow else None
    for spec in programs:
        path, _, folders = spec.partition("=")
        prefixes = tuple(f for f in folders.split(",") if f)
        exe = os.path.join(build_dir, path)
        with tempfile.TemporaryDirectory() as tmp:
            listing = os.path.join(tmp, "list.json")
            subprocess.run([exe, "--gtest_list_tests", "--gtest_output=json:" + listing],
                           check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                           cwd=os.path.dirname(exe))
            with open(listing, encoding="utf-8") as f:
                data = json.load(f)
        for suite in data.get("testsuites", []):
            cases = suite.get("testsuite", [])
            if prefixes and not any(c.get("file", "").startswith(prefixes) for c in cases):
                continue
            if pattern and not pattern.search(suite["name"]):
                continue
            print(f"{os.path.basename(path)}\t{suite['name']}")


HEADER = re.compile(r"^\s*\d+/\d+ Test\s+#\d+: (\S+) ")
WARNING = re.compile(r"^WARNING: ThreadSanitizer: (.*?)(?: \(pid=\d+\))?$")
END = re.compile(r"^SUMMARY: ThreadSanitizer: ")
FRAME = re.compile(r"^\s+#\d+ (.*?) (\S+:\d+)(?::\d+)? \(")
# The stacks that name a side: the two accesses of a race, the inner lock of
# each edge of a lock-order cycle.
SIDE = re.compile(r"^  (Read|Write|Previous|Atomic|Mutex \S+ acquired here|Mutex \S+ \(\S+\) acquired here)")
# Frames that are the lock itself, not who takes it, and the test runner
# (what called it was lost in an uninstrumented library).
WRAPPER = re.compile(r"libsanitizer|infra/infra3/(Recursive)?Mutex\.(cpp|h)|/usr/include/|tests/main/")


def side_of(frames):
    for func, where in frames:
        if not WRAPPER.search(where):
            func = re.sub(r"\(.*\)( const)?$", "", func)
            where = re.sub(r"^(\.\./)+", "", where)
            return f"{func} ({where})"
    return "(a test's own frame, lost)" if frames else "?"


def places(lines):
    """Yields (kind, place) for each report in lines."""
    kind = None
    sides = []
    frames = None
    for line in lines:
        m = WARNING.match(line)
        if m:
            kind, sides, frames = m.group(1), [], None
            continue
        if kind is None:
            continue
        if END.match(line):
            if frames is not None:
                sides.append(side_of(frames))
            yield kind, " / ".join(sorted(set(sides)))
            kind = None
            continue
        if SIDE.match(line):
            if frames is not None:
                sides.append(side_of(frames))
            frames = []
            continue
        if line.startswith("  ") and not line.startswith("    "):
            if frames is not None:
                sides.append(side_of(frames))
            frames = None
            continue
        m = FRAME.match(line)
        if m and frames is not None:
            frames.append((m.group(1), m.group(2)))


def summary(log, suites_file):
    program_of = {}
    with open(suites_file, encoding="utf-8") as f:
        for line in f:
            program, _, suite = line.rstrip("\n").partition("\t")
            program_of[suite] = program
    by_program = collections.Counter({p: 0 for p in program_of.values()})
    by_place = collections.Counter()
    by_suite = collections.Counter()
    blocks = collections.defaultdict(list)
    suite = None
    with open(log, encoding="utf-8", errors="replace") as f:
        for line in f:
            line = line.rstrip("\n")
            m = HEADER.match(line)
            if m:
                suite = m.group(1)
                continue
            blocks[suite].append(line)
    for name, lines in blocks.items():
        for kind, place in places(lines):
            program = program_of.get(name, "?")
            by_program[program] += 1
            by_suite[name] += 1
            by_place[(program, kind, place)] += 1
    total = sum(by_program.values())
    print("\nThreadSanitizer reports by test program:")
    for program in sorted(by_program):
        print(f"  {by_program[program]:6d}  {program}")
    if by_suite:
        print("by suite:")
        for name, n in by_suite.most_common():
            print(f"  {n:6d}  {name} ({program_of.get(name, '?')})")
        print("by place (the first frame of each side that is not the lock itself):")
        for (program, kind, place), n in sorted(by_place.items(), key=lambda kv: (kv[0][0], -kv[1])):
            print(f"  {n:6d}  {program}: {kind}: {place}")
    print(f"{total} reports")
    return 1 if total else 0


def main():
    if len(sys.argv) >= 4 and sys.argv[1] == "suites":
        list_suites(sys.argv[2], sys.argv[3], sys.argv[4:])
        return 0
    if len(sys.argv) == 4 and sys.argv[1] == "summary":
        return summary(sys.argv[2], sys.argv[3])
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main())
