#!/usr/bin/env python3
"""End to end: the object module's dispatcher in `orvanta -d`. Logged in as the default
administrator, curl posts the object form's Cancel button (an image button: btnCancel.x) and
is sent back to its lasturl, or to index.xsi when lasturl is another site's address; command
and module words the module does not serve answer 404 at once, with a Content-Length that
ends the reply: for the logged-in operator the page of the frame that says so.

Usage: object_dispatch_end_to_end.py <folder of the built orvanta and its data files>"""

import sys

from login_end_to_end import ADMIN, PASSWORD, check, curl, failures
from orvanta_server import OrvantaServer

def main():
    with OrvantaServer(sys.argv[1]) as server:
        status, headers, _ = curl("--data-urlencode", "txtUsername=" + ADMIN,
                                  "--data-urlencode", "txtPassword=" + PASSWORD,
                                  server.url("login.xsi"))
        check(status == "HTTP/1.1 302 Moved", "login status " + status)
        cookie = headers.get("set-cookie", "").split(";")[0]
        session = ["-H", "Cookie: " + cookie]

        cases = [("lasturl=object.list.xsi", "object.list.xsi"),
                 ("lasturl=//example.invalid/", "index.xsi"),
                 ("lasturl=", "index.xsi")]
        for lasturl, location in cases:
            status, headers, body = curl(*session, "--data", "btnCancel.x=1&" + lasturl,
                                         server.url("object.store.xsi"))
            check(status == "HTTP/1.1 302 Moved", lasturl + ": status " + status)
            check(headers.get("location") == location,
                  lasturl + ": location " + repr(headers.get("location")))
            check(body == "", lasturl + ": empty body")

        for path in ("agent.List.xsi", "index.other.xsi", "object.list2.xsi"):
            status, headers, body = curl(*session, server.url(path))
            check(status == "HTTP/1.1 404 Not Found", path + ": status " + status)
            check(headers.get("content-length") == str(len(body.encode())),
                  path + ": Content-Length " + repr(headers.get("content-length")))
            check("<h1>Not found</h1>" in body, path + ": the frame says it is not found")

        check(server.stop() == 0, "orvanta -d stops with 0 after SIGINT")
        if failures:
            print("--- console\n" + server.console())
            print("--- system log\n" + server.system_log())
    if failures:
        return 1
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
