#!/usr/bin/env python3
"""House rule: a helper that tests share lives in src/testing (the ov_testing libraries).

A header under src/ outside src/testing is a site when it
  - includes gtest or gmock, or
  - is included only by test code: unit tests (*_test.cpp), the files of src/testing, and
    headers that are themselves included only by test code.
A header that nothing includes is not looked at. Includers are looked for in src/, tools/ and
bench/ (a fuzz target, a benchmark or a host tool is program code here); includes are rooted
at src/ ("foundation/TString.h") or name a file beside the includer. Sites are allowed only
with a reason on src/testing/test-headers-allowed.txt.

usage: check_test_headers.py [repository root]
"""

import os
import re
import sys

import house_rules

ALLOW_LIST = "src/testing/test-headers-allowed.txt"
RULE = "test helper outside src/testing (move it there)"

_INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)


def _is_test_file(path):
    return path.endswith("_test.cpp") or path.startswith("src/testing/")


def test_header_sites(files):
    """files: path -> text of every file that may include a header. Returns the (path, line)
    of each header under src/ outside src/testing that is test code: line 1, or the line of its
    gtest or gmock include."""
    includers = {}
    gtest_line = {}
    for path, text in files.items():
        for match in _INCLUDE.finditer(text):
            name = match.group(2)
            if name.startswith(("gtest/", "gmock/")):
                gtest_line.setdefault(path, house_rules.line_of(text, match.start()))
                continue
            if match.group(1) != '"':
                continue
            for target in ("src/" + name,
                           os.path.normpath(os.path.join(os.path.dirname(path), name))):
                if target in files:
                    includers.setdefault(target, set()).add(path)
                    break
    headers = [p for p in files
               if p.startswith("src/") and p.endswith(".h") and not p.startswith("src/testing/")]
    # Test-only headers, grown until nothing changes: a header whose includers are all test
    # code is test code too.
    test_only = set()
    changed = True
    while changed:
        changed = False
        for header in headers:
            users = includers.get(header)
            if header in test_only or not users:
                continue
            if all(_is_test_file(u) or u in test_only for u in users):
                test_only.add(header)
                changed = True
    sites = []
    for header in sorted(headers):
        if header in gtest_line:
            sites.append((header, gtest_line[header]))
        elif header in test_only:
            sites.append((header, 1))
    return sites


def check(root, allow_text=None):
    allow = house_rules.load_allow_list(root, ALLOW_LIST, allow_text)
    files = {}
    for top in ("src", "tools", "bench"):
        if os.path.isdir(os.path.join(root, top)):
            for path in house_rules.source_files(root, top, lambda p: False):
                files[path] = house_rules.read(root, path)
    return house_rules.compare(allow, test_header_sites(files), RULE)


if __name__ == "__main__":
    sys.exit(house_rules.main(check, sys.argv))
