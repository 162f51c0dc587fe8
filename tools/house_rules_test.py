#!/usr/bin/env python3
"""Tests of the house-rule checks (tools/check_*.py) on small trees of fixture text."""

import os
import sys
import tempfile
import textwrap
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import check_catch_all  # noqa: E402
import check_file_access  # noqa: E402
import check_test_headers  # noqa: E402
import house_rules  # noqa: E402


class Tree:
    """A repository root in a temporary folder with the given files."""

    def __init__(self, files):
        self._dir = tempfile.TemporaryDirectory()
        self.root = self._dir.name
        for path, text in files.items():
            full = os.path.join(self.root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="utf-8") as f:
                f.write(textwrap.dedent(text))

    def __enter__(self):
        return self.root

    def __exit__(self, *args):
        self._dir.cleanup()


def catch_block(body):
    return "void F() {\n  try {\n    G();\n  } catch (...) {\n" + body + "\n  }\n}\n"


class CatchAllTest(unittest.TestCase):
    CASES = [
        # (name, block body, fails)
        ("swallows", "    // ignored", True),
        ("only sets a flag", "    known = false;", True),
        ("log call in a comment", "    // LogSystemMessage(\"x\", 0);", True),
        ("log call in a string", "    text = \"Log(x)\";", True),
        ("rethrows", "    Reset();\n    throw;", False),
        ("throws another", "    throw TException(\"x\");", False),
        ("logs a system message", "    m_context->LogSystemMessage(\"Failed\", 0);", False),
        ("logs the exception", "    LogCaughtException(\"the tick\", {});", False),
        ("log callback", "    m_log(\"Failed\");", False),
        ("standard error", "    std::fprintf(stderr, \"x\\n\");", False),
        ("keeps the text", "    caught = DescribeCaughtException(\"a test\");", False),
        ("nested block logs", "    if (a) {\n      Log(\"x\");\n    }", False),
    ]

    def test_cases(self):
        for name, body, fails in self.CASES:
            with self.subTest(name):
                sites = check_catch_all.catch_all_sites("src/a/A.cpp", catch_block(body))
                self.assertEqual(sites, [("src/a/A.cpp", 4)] if fails else [])

    def test_allow_list_counts_sites_per_file(self):
        two = catch_block("") + catch_block("")
        with Tree({"src/a/A.cpp": two, "src/a/A_test.cpp": two,
                   "src/testing/T.h": two, "src/a/fuzz/f.cpp": two}) as root:
            self.assertEqual(check_catch_all.check(root, "src/a/A.cpp: a destructor\n"),
                             ["src/a/A.cpp:4: catch (...) that neither logs nor rethrows "
                              "(2 sites in the file, 1 on src/catch-all-allowed.txt)",
                              "src/a/A.cpp:11: catch (...) that neither logs nor rethrows "
                              "(2 sites in the file, 1 on src/catch-all-allowed.txt)"])
            self.assertEqual(check_catch_all.check(
                root, "# comment\nsrc/a/A.cpp: a destructor\nsrc/a/A.cpp: a sink # why\n"), [])

    def test_stale_and_malformed_lines_fail(self):
        with Tree({"src/a/A.cpp": catch_block("  Log(x);")}) as root:
            failures = check_catch_all.check(root, "src/a/A.cpp: gone\nsrc/a/B.cpp\n")
            self.assertEqual(len(failures), 2)
            self.assertIn("expected \"path: reason\"", failures[0])
            self.assertIn("src/a/A.cpp is listed 1 times but has 0", failures[1])


class FileAccessTest(unittest.TestCase):
    CASES = [
        # (name, line of code, fails)
        ("raw read", "n = ::read(fd, buffer, size);", True),
        ("raw socket", "int s = ::socket(AF_INET, SOCK_STREAM, 0);", True),
        ("input stream", "std::ifstream in(path, std::ios::binary);", True),
        ("output stream", "std::ofstream out(path);", True),
        ("fopen", "FILE* f = std::fopen(name, \"r\");", True),
        ("filesystem exists", "if (std::filesystem::exists(p)) return;", True),
        ("directory listing", "for (auto& e : std::filesystem::directory_iterator(d)) {}", True),
        ("through an alias", "namespace fs = std::filesystem;\nfs::remove(p, error);", True),
        ("path arithmetic", "const std::filesystem::path p = std::filesystem::path(a) / b;",
         False),
        ("alias path arithmetic", "namespace fs = std::filesystem;\nfs::path p = dir / name;",
         False),
        ("platform layer", "files.ReadFile(path, data);", False),
        ("in a comment", "// std::ifstream in(path);", False),
        ("in a string", "Log(\"fopen(x) failed\");", False),
        ("member of own class", "stream.read(buffer, size);", False),
    ]

    def test_cases(self):
        for name, code, fails in self.CASES:
            with self.subTest(name):
                sites = check_file_access.file_access_sites("src/a/A.cpp", code + "\n")
                self.assertEqual(bool(sites), fails)

    def test_outside_the_rule_and_allowed(self):
        line = "std::ifstream in(path);\n"
        with Tree({"src/a/A.cpp": line, "src/a/B.cpp": line, "src/platform/File.cpp": line,
                   "src/testing/T.h": line, "src/a/A_test.cpp": line}) as root:
            self.assertEqual(
                check_file_access.check(root, "src/a/A.cpp: a host tool\n"),
                ["src/a/B.cpp:1: file or socket access around the platform layer (src/platform)"
                 " (not on src/platform/raw-calls-allowed.txt)"])


class TestHeadersTest(unittest.TestCase):
    def test_cases(self):
        files = {
            "src/a/Helper.h": "#include <gtest/gtest.h>\n",
            "src/a/OnlyTests.h": "#pragma once\n",
            "src/a/Deeper.h": "#pragma once\n",
            "src/a/Used.h": "#pragma once\n",
            "src/a/UsedByTool.h": "#pragma once\n",
            "src/a/Unused.h": "#pragma once\n",
            "src/a/Beside.h": "#pragma once\n",
            "src/a/A.cpp": '#include "a/Used.h"\n',
            "src/a/A_test.cpp": '#include "a/OnlyTests.h"\n#include "a/Used.h"\n'
                                '#include "Beside.h"\n',
            "src/testing/T.h": '#include "a/Deeper.h"\n',
            "src/a/OnlyTests2.h": '#include "a/Deeper.h"\n',
            "tools/tool.cpp": '#include "a/UsedByTool.h"\n',
            "src/a/B_test.cpp": '#include "a/UsedByTool.h"\n#include "a/Helper.h"\n'
                                '#include "a/OnlyTests2.h"\n',
        }
        self.assertEqual(check_test_headers.test_header_sites(files), [
            ("src/a/Beside.h", 1), ("src/a/Deeper.h", 1), ("src/a/Helper.h", 1),
            ("src/a/OnlyTests.h", 1), ("src/a/OnlyTests2.h", 1)])

    def test_allowed(self):
        with Tree({"src/a/H.h": "#include <gmock/gmock.h>\n"}) as root:
            self.assertEqual(len(check_test_headers.check(root, "")), 1)
            self.assertEqual(check_test_headers.check(root, "src/a/H.h: a reason\n"), [])


class BlankingTest(unittest.TestCase):
    def test_keeps_lines_and_length(self):
        text = 'a = "x // y"; /* b\n c */ d(\'"\'); // e\nR"(f\n)" g;\n'
        blanked = house_rules.blank_comments_and_literals(text)
        self.assertEqual(len(blanked), len(text))
        self.assertEqual(blanked.count("\n"), text.count("\n"))
        for gone in ("x", "y", "b", "c", "e", "f"):
            self.assertNotIn(gone, blanked)
        for kept in ("a =", "d(", "g;"):
            self.assertIn(kept, blanked)


if __name__ == "__main__":
    unittest.main()
