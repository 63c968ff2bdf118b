"""Every test that a document names on its "Tests:" lines exists where the document
says: a GoogleTest test (Suite.Name, a parameterised one without its rows) in the
program named in parentheses after it, "(lvl_tests)", else in the first program
given; a ctest test, "(ctest, ...)", among ctest's tests. A promise whose test was
renamed, removed or moved fails here instead of pointing at nothing.

Usage: check_test_names.py DOCUMENT BUILD_DIR PROGRAM..."""

import os
import re
import subprocess
import sys


def gtest_names(program):
    """Suite.Name of every test of a GoogleTest program, rows and prefixes left out."""
    listed = subprocess.run([program, "--gtest_list_tests"], capture_output=True, check=True).stdout
    names, suite = set(), None
    for line in listed.decode("utf-8", "replace").splitlines():
        if not line.startswith(" "):
            suite = line.split(".")[0].split("/")[-1]
        elif suite:
            names.add(f"{suite}.{line.split()[0].split('/')[0]}")
    return names


def ctest_names(build_dir):
    listed = subprocess.run(["ctest", "--test-dir", build_dir, "-N"], capture_output=True, check=True).stdout
    return set(re.findall(r"Test +#\d+: (\S+)", listed.decode("utf-8", "replace")))


def named_tests(document):
    """(name, where) for each name in backticks on the document's "Tests:" lines;
    where is the word that opens a parenthesis right after the name, or None."""
    with open(document, encoding="utf-8") as f:
        lines = [line for line in f if line.strip().startswith("Tests:")]
    return [(name, where or None) for line in lines
            for name, where in re.findall(r"`([^`]+)`(?: \((\w+))?", line)]


def main():
    document, build_dir, programs = sys.argv[1], sys.argv[2], sys.argv[3:]
    known = {"ctest": ctest_names(build_dir)}
    for program in programs:
        known[os.path.basename(program)] = gtest_names(program)
    default = os.path.basename(programs[0])
    named = named_tests(document)
    missing = []
    for name, where in named:
        suite = where if where in known else default
        if name not in known[suite]:
            missing.append(f"{name} is not a test of {suite}")
    for problem in sorted(set(missing)):
        print(f"FAIL: {document} names {problem}")
    if not named:
        print(f"FAIL: {document} names no tests")
        return 1
    print(f"{len(set(named))} tests named, {len(set(missing))} missing")
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
