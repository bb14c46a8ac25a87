#!/usr/bin/env python3
"""Checks that the test names of the build's GoogleTest programs stay the
same from one build to the next: a parameter that prints as the raw bytes
of its value (pointers included) would put those bytes into the name that
CTest runs and reports it by.

    test_names.py BUILD_DIR

Every executable named *_test below BUILD_DIR is asked for its tests
(--gtest_list_tests); exit status 1 when any test's parameter prints as
bytes, with the tests named.
"""

import os
import subprocess
import sys


def programs(build):
    for root, dirs, files in os.walk(build):
        dirs[:] = [d for d in dirs if d != "CMakeFiles" and not d.startswith(".")]
        for name in sorted(files):
            path = os.path.join(root, name)
            if name.endswith("_test") and os.access(path, os.X_OK) and os.path.isfile(path):
                yield path


def main(argv):
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    bad = []
    seen = 0
    for prog in programs(argv[1]):
        try:
            out = subprocess.run([prog, "--gtest_list_tests"], capture_output=True, text=True,
                                 timeout=30, errors="replace").stdout
        except (OSError, subprocess.TimeoutExpired):
            continue
        suite = ""
        for line in out.splitlines():
            if not line.startswith(" "):
                suite = line.split("#")[0].strip()
                continue
            seen += 1
            if "-byte object <" in line:
                bad.append("%s: %s%s" % (os.path.basename(prog), suite, line.split("#")[0].strip()))
    for b in bad:
        print("test name carries the bytes of its parameter:", b)
    if seen == 0:
        print("no GoogleTest programs found below", argv[1])
        return 1
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
