#!/usr/bin/env python3
"""House rule: sockets and files go through the platform layer (src/platform).

Outside src/platform, src/testing, unit tests and fuzz targets, no line of src/ may make
  - a raw system call of the kinds the platform layer wraps: ::socket( ::connect( ::bind(
    ::listen( ::accept( ::accept4( ::send( ::sendto( ::recv( ::recvfrom( ::getaddrinfo(
    ::open( ::pread( ::pwrite( ::write( ::read( ::fsync( ::rename( ::unlink( ::poll(
  - a std::filesystem call that touches the disk (exists, status, file_size, canonical,
    directory_iterator, create_directories, remove, rename, copy_file, ...), also through a
    namespace alias of std::filesystem; path arithmetic (std::filesystem::path, its parts and
    operator/) is fine;
  - a file stream (std::ifstream, std::ofstream, std::fstream, std::filebuf) or fopen.
Such code bypasses platform::FileSystem, so the failing file system of the tests never
reaches it. A line with such a call is a site; the few that stay (host tools the build runs,
say) are listed with their reasons on src/platform/raw-calls-allowed.txt. Comments and string
literals do not count.

usage: check_file_access.py [repository root]
"""

import re
import sys

import house_rules

ALLOW_LIST = "src/platform/raw-calls-allowed.txt"
RULE = "file or socket access around the platform layer (src/platform)"

_RAW_CALL = re.compile(r"::(socket|connect|bind|listen|accept4?|send|sendto|recv|recvfrom|"
                       r"getaddrinfo|open|pread|pwrite|write|read|fsync|rename|unlink|poll)\(")
# The std::filesystem operations that ask or change the disk (or the process's folder).
_DISK_OPERATIONS = (
    "absolute canonical copy copy_file copy_symlink create_directories create_directory "
    "create_directory_symlink create_hard_link create_symlink current_path directory_iterator "
    "equivalent exists file_size hard_link_count is_block_file is_character_file is_directory "
    "is_empty is_fifo is_other is_regular_file is_socket is_symlink last_write_time "
    "permissions proximate read_symlink recursive_directory_iterator relative remove "
    "remove_all rename resize_file space status symlink_status temp_directory_path "
    "weakly_canonical").split()
_ALIAS = re.compile(r"\bnamespace\s+(\w+)\s*=\s*(?:::)?std::filesystem\s*;")
_STREAM = re.compile(r"\bstd::(?:basic_)?(?:i|o)?fstream\b|\bstd::(?:basic_)?filebuf\b"
                     r"|\bf(?:re)?open(?:64)?\s*\(")


def _in_rule(path):
    return not (house_rules.is_test_code(path) or
                path.startswith(("src/platform/", "src/testing/")))


def file_access_sites(path, text):
    """(path, line) of each line of the text that reaches a file or socket directly."""
    code = house_rules.blank_comments_and_literals(text)
    names = ["std::filesystem"] + [re.escape(a) for a in _ALIAS.findall(code)]
    disk = re.compile(r"(?<![\w:])(?:::)?(?:%s)::(?:%s)\b" % ("|".join(names),
                                                             "|".join(_DISK_OPERATIONS)))
    lines = set()
    for pattern in (_RAW_CALL, disk, _STREAM):
        for match in pattern.finditer(code):
            lines.add(house_rules.line_of(code, match.start()))
    return [(path, line) for line in sorted(lines)]


def check(root, allow_text=None):
    return house_rules.check_sources(root, ALLOW_LIST, allow_text, RULE, _in_rule, file_access_sites)


if __name__ == "__main__":
    sys.exit(house_rules.main(check, sys.argv))
