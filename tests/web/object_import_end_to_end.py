#!/usr/bin/env python3
"""End to end: importing hosts through `orvanta -d` with curl, as the default administrator.
A file of two hosts lands on the host list; a file of exactly 1,048,576 characters (one good
line for 127.0.0.1, then lines of two fields, which are format errors and never looked up)
is imported in part; one character more is refused as too big; a body above the server's
limit gets 413; an upload without a boundary is refused as empty.

Usage: object_import_end_to_end.py <folder of the built orvanta>"""

import os
import sys
import tempfile

from login_end_to_end import ADMIN, PASSWORD
from orvanta_server import OrvantaServer
from web_checks import check, curl, failures

LIMIT = 1048576
SERVER_BODY_LIMIT = 1024 * 1024 + 64 * 1024


def log_in(server):
    status, headers, _ = curl("--data-urlencode", "txtUsername=" + ADMIN,
                              "--data-urlencode", "txtPassword=" + PASSWORD,
                              server.url("login.xsi"))
    check(status == "HTTP/1.1 302 Moved", "login: " + status)
    return ["-H", "Cookie: " + headers.get("set-cookie", "").split(";")[0]]


def big_file(size):
    """One good line, then "x;y" lines up to exactly `size` characters."""
    text = "bulk1;127.0.0.1;first of many\n"
    filler = "x;y\n"
    text += filler * ((size - len(text)) // len(filler))
    text += "z" * (size - len(text))
    assert len(text) == size
    return text


def upload(server, session, folder, name, text):
    path = os.path.join(folder, name)
    with open(path, "w") as f:
        f.write(text)
    # A large file's quarter of a million lines take a while under the sanitizers on a busy
    # machine; a later --max-time wins over the helper's.
    return curl(*session, "--max-time", "180", "-F", "file=@" + path,
                server.url("object.doimport.xsi"))


def main():
    folder = tempfile.mkdtemp(prefix="ov_import_")
    with OrvantaServer(sys.argv[1]) as server:
        session = log_in(server)
        status, _, body = curl(*session, server.url("object.import.xsi"))
        check(status == "HTTP/1.1 200 OK" and 'action="object.doimport.xsi"' in body
              and 'enctype="multipart/form-data"' in body, "the import form: " + status)

        status, headers, _ = upload(server, session, folder, "objects.txt",
                                    "imp-web;127.0.0.1;front end\nimp-db;127.0.0.1;data\n")
        check(status == "HTTP/1.1 302 Moved" and headers.get("location") == "object.list.xsi",
              "an import redirects to the host list: %s %s" % (status, headers.get("location")))
        status, _, body = curl(*session, server.url("object.list.xsi"))
        check("imp-web" in body and "imp-db" in body, "the imported hosts are listed")

        status, headers, _ = upload(server, session, folder, "exact.txt", big_file(LIMIT))
        check(status == "HTTP/1.1 302 Moved" and headers.get("location") == "object.list.xsi",
              "a file of exactly the limit is imported in part: %s" % status)
        status, _, body = curl(*session, server.url("object.list.xsi"))
        check("bulk1" in body, "the good line of the large file is listed")

        status, _, body = upload(server, session, folder, "over.txt", big_file(LIMIT + 1))
        check("Object import failed (too big file)" in body,
              "one character more is too big: " + status)

        status, _, _ = upload(server, session, folder, "huge.txt",
                              big_file(SERVER_BODY_LIMIT + 1))
        check(status == "HTTP/1.1 413 Payload Too Large", "a body over the server's limit: " + status)

        status, _, body = curl(*session, "-H", "Content-Type: multipart/form-data",
                               "--data-binary", "--x\r\n\r\nh1;127.0.0.1;d\r\n--x--",
                               server.url("object.doimport.xsi"))
        check("Object import failed (no content)" in body, "no boundary: " + status)

        check(server.stop() == 0, "orvanta -d stops with 0 after SIGINT")
        if failures:
            print("--- console\n" + server.console())
    if failures:
        return 1
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
