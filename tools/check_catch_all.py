#!/usr/bin/env python3
"""House rule: a `catch (...)` never swallows a failure without a word.

Every `catch (...)` block in src/ (unit tests, fuzz targets and the test helpers of
src/testing aside) must do at least one of:
  - rethrow or throw (`throw;`, `throw TException(...)`): the failure goes on to the caller;
  - log: call one of the code's log operations, that is a function or member whose name
    starts with "Log" (LogSystemMessage, LogCaughtException, LogAgentMessage, Log, ...), a
    log callback named `m_log`, ReportEvent (the system's event log), OnUnhandledError (the
    thread's report), or write to standard error (std::fprintf(stderr, ...), std::cerr), which
    reaches the journal;
  - keep the text for the caller's report: DescribeCaughtException(...).
A block that does none of these is a site; it must be listed, with the reason why swallowing
is right there (a destructor, a log sink that must not throw into its caller), on
src/catch-all-allowed.txt. Comments and string literals do not count.

usage: check_catch_all.py [repository root]
"""

import re
import sys

import house_rules

ALLOW_LIST = "src/catch-all-allowed.txt"
RULE = "catch (...) that neither logs nor rethrows"

_CATCH_ALL = re.compile(r"\bcatch\s*\(\s*\.\.\.\s*\)\s*\{")
_REPORTS = re.compile(
    r"\bthrow\b"
    r"|\bLog\w*\s*\("
    r"|\bm_log\s*\("
    r"|\bReportEvent\s*\("
    r"|\bOnUnhandledError\s*\("
    r"|\bDescribeCaughtException\s*\("
    r"|\bfprintf\s*\(\s*stderr\b"
    r"|\bstd::cerr\b")


def _in_rule(path):
    return not (house_rules.is_test_code(path) or path.startswith("src/testing/"))


def catch_all_sites(path, text):
    """(path, line) of each catch (...) in the text whose block neither logs nor rethrows."""
    code = house_rules.blank_comments_and_literals(text)
    sites = []
    for match in _CATCH_ALL.finditer(code):
        depth, end = 1, match.end()
        while end < len(code) and depth:
            depth += {"{": 1, "}": -1}.get(code[end], 0)
            end += 1
        if not _REPORTS.search(code, match.end(), end):
            sites.append((path, house_rules.line_of(code, match.start())))
    return sites


def check(root, allow_text=None):
    return house_rules.check_sources(root, ALLOW_LIST, allow_text, RULE, _in_rule, catch_all_sites)


if __name__ == "__main__":
    sys.exit(house_rules.main(check, sys.argv))
