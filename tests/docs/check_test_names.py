"""Every test that a document names on its "Tests:" lines exists: GoogleTest tests
(Suite.Name, a parameterised one without its rows) in the given test programs, and
ctest tests by their plain names. A promise whose test was renamed or removed fails
here instead of pointing at nothing.

Usage: check_test_names.py DOCUMENT BUILD_DIR PROGRAM..."""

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
    """The names in backticks on the document's "Tests:" lines."""
    with open(document, encoding="utf-8") as f:
        lines = [line for line in f if line.strip().startswith("Tests:")]
    return [name for line in lines for name in re.findall(r"`([^`]+)`", line)]


def main():
    document, build_dir, programs = sys.argv[1], sys.argv[2], sys.argv[3:]
    known = ctest_names(build_dir)
    for program in programs:
        known |= gtest_names(program)
    named = named_tests(document)
    missing = sorted(set(name for name in named if name not in known))
    for name in missing:
        print(f"FAIL: {document} names the test {name}, which does not exist")
    if not named:
        print(f"FAIL: {document} names no tests")
        return 1
    print(f"{len(set(named))} tests named, {len(missing)} missing")
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
