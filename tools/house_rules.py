"""What the house-rule checks (tools/check_*.py) share: the allow-lists, the source files a
rule looks at, C++ text with comments and literals blanked out, and the report.

An allow-list holds one "path: reason" line per allowed site ('#' starts a comment); a file
with two allowed sites is listed twice, each line with its own reason. A file with more sites
than lines fails the check, and so does a line whose site is gone, so the list stays short
and true.
"""

import collections
import os
import re
import sys

SOURCE_SUFFIXES = (".cpp", ".h")


class AllowList:
    def __init__(self, path, entries, errors):
        self.path = path
        # path -> the reasons, one per allowed site
        self.entries = entries
        self.errors = errors

    def count(self, path):
        return len(self.entries.get(path, ()))


def read_allow_list(path, text=None):
    """Reads an allow-list file (or `text` given in its place)."""
    if text is None:
        with open(path, encoding="utf-8") as f:
            text = f.read()
    entries = collections.OrderedDict()
    errors = []
    for number, line in enumerate(text.splitlines(), 1):
        line = line.split("#", 1)[0].strip()
        if not line:
            continue
        site, sep, reason = line.partition(":")
        if not sep or not site.strip() or not reason.strip():
            errors.append(f"{path}:{number}: expected \"path: reason\"")
            continue
        entries.setdefault(site.strip(), []).append(reason.strip())
    return AllowList(path, entries, errors)


def load_allow_list(root, path, text=None):
    """The allow-list at root/path, or `text` in its place (tests); named by `path`."""
    allow = read_allow_list(path, text) if text is not None else read_allow_list(
        os.path.join(root, path))
    allow.path = path
    return allow


def check_sources(root, allow_list, allow_text, rule, in_rule, sites_of):
    """The failures of a rule over the files of src/ that `in_rule(path)` keeps, whose sites
    `sites_of(path, text)` finds."""
    allow = load_allow_list(root, allow_list, allow_text)
    sites = []
    for path in source_files(root, "src", lambda p: not in_rule(p)):
        sites += sites_of(path, read(root, path))
    return compare(allow, sites, rule)


def source_files(root, top, skip):
    """The .cpp and .h files under root/top as paths relative to root, sorted; `skip(path)`
    leaves a file out."""
    found = []
    for folder, dirs, files in os.walk(os.path.join(root, top)):
        dirs.sort()
        for name in files:
            if not name.endswith(SOURCE_SUFFIXES):
                continue
            rel = os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")
            if not skip(rel):
                found.append(rel)
    return sorted(found)


def is_test_code(path):
    """Unit tests and fuzz targets: outside every rule that looks at the program's code."""
    return path.endswith("_test.cpp") or "/fuzz/" in path


def read(root, path):
    with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
        return f.read()


_TOKEN = re.compile(r'//[^\n]*|/\*.*?\*/|R"([^(\s]*)\(.*?\)\1"|"(?:\\.|[^"\\\n])*"'
                    r"|'(?:\\.|[^'\\\n])*'", re.S)


def blank_comments_and_literals(text):
    """The text with comments, string and character literals replaced by blanks (line breaks
    kept), so a pattern neither matches inside them nor loses its line number."""
    def blank(match):
        s = match.group(0)
        if s.startswith(('"', "R\"")):
            return '""' + re.sub(r"[^\n]", " ", s[2:])
        return re.sub(r"[^\n]", " ", s)
    return _TOKEN.sub(blank, text)


def line_of(text, offset):
    return text.count("\n", 0, offset) + 1


def compare(allow, sites, rule):
    """Sites as (path, line) pairs against the allow-list; returns the failure lines."""
    failures = list(allow.errors)
    by_path = collections.OrderedDict()
    for path, line in sites:
        by_path.setdefault(path, []).append(line)
    for path, lines in by_path.items():
        allowed = allow.count(path)
        if len(lines) <= allowed:
            continue
        note = (f" ({len(lines)} sites in the file, {allowed} on {allow.path})" if allowed
                else f" (not on {allow.path})")
        for line in lines:
            failures.append(f"{path}:{line}: {rule}{note}")
    for path, reasons in allow.entries.items():
        have = len(by_path.get(path, ()))
        if have < len(reasons):
            failures.append(f"{allow.path}: {path} is listed {len(reasons)} times but has "
                            f"{have} such sites: remove the lines of the sites that are gone")
    return failures


def main(check, argv):
    """Runs check(root) for the repository (or the root given as the one argument); prints
    the failures and returns the exit code."""
    root = argv[1] if len(argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(
        __file__)))
    failures = check(root)
    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0
