#!/usr/bin/env python3
"""End to end: `orvanta -d` in a private root folder; curl logs in as the default
administrator and drives the settings module's dispatcher: the program settings form's cancel
button leads home without storing, a word in no row (letter case counts) and "adminreload" are
answered 404, a return address of another site is not followed, and a page without a right bit
still sends a request without the session cookie to the login page.

Usage: settings_end_to_end.py <folder of the built orvanta and its data files>"""

import re
import sys

from orvanta_server import OrvantaServer
from web_checks import check, curl, failures

ADMIN = "Admin"
PASSWORD = "Bexlo"  # init.cfg admin_password, at its default


def main():
    with OrvantaServer(sys.argv[1]) as server:
        status, headers, _ = curl("--data-urlencode", "txtUsername=" + ADMIN,
                                  "--data-urlencode", "txtPassword=" + PASSWORD,
                                  server.url("login.xsi"))
        check(status == "HTTP/1.1 302 Moved", "login status " + status)
        match = re.match(r"sessionid=([A-Za-z0-9]+);", headers.get("set-cookie", ""))
        check(match is not None, "session cookie " + repr(headers.get("set-cookie")))
        cookie = "Cookie: sessionid=" + (match.group(1) if match else "none")

        status, headers, _ = curl("-H", cookie, "--data", "txtRefresh=1&btnCancel=Cancel",
                                  server.url("settings.tavrix_store.xsi"))
        check(status == "HTTP/1.1 302 Moved" and headers.get("location") == "index.xsi",
              "cancelled program settings go home: %s %r" % (status, headers.get("location")))

        status, headers, _ = curl(
            "-H", cookie,
            server.url("settings.deptree_store.xsi?btnCancel=1&lasturl=http%3A%2F%2Fevil.example%2F"))
        check(status == "HTTP/1.1 302 Moved" and headers.get("location") == "index.xsi",
              "a foreign return address is not followed: %s %r" % (status, headers.get("location")))

        for page in ("settings.ActionList.xsi", "settings.adminreload.xsi"):
            status, _, _ = curl("-H", cookie, server.url(page))
            check(status == "HTTP/1.1 404 Not Found", page + " gives 404: " + status)

        status, headers, _ = curl(server.url("settings.logsearch.xsi"))
        check(status == "HTTP/1.1 302 Moved" and headers.get("location") == "login.htm",
              "logsearch without the cookie goes to the login page: %s %r"
              % (status, headers.get("location")))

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
