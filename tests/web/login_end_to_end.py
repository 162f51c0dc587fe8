#!/usr/bin/env python3
"""End to end: `orvanta -d` in a private root folder; curl logs in as the default
administrator, gets the session cookie and the redirect, and is shown the home page index.xsi
with it (never sent back to the login page); a wrong password
gives the login page again and a line in the system log.

Usage: login_end_to_end.py <folder of the built orvanta and its data files>"""

import re
import sys

from orvanta_server import OrvantaServer
from web_checks import check, curl, failures

ADMIN = "Admin"
PASSWORD = "Bexlo"  # init.cfg admin_password, at its default


def main():
    with OrvantaServer(sys.argv[1]) as server:
        status, _, body = curl(server.url())
        check(status == "HTTP/1.1 200 OK", "login page status " + status)
        check('name="txtUsername"' in body and 'name="txtPassword"' in body, "login form fields")

        status, headers, body = curl("--data-urlencode", "txtUsername=" + ADMIN,
                                     "--data-urlencode", "txtPassword=wrong",
                                     server.url("login.xsi"))
        check(status == "HTTP/1.1 200 OK", "refused login status " + status)
        check("set-cookie" not in headers, "no cookie for a refused login")
        check("Login failed" in body and "both fields are case-sensitive" in body,
              "refused login shows the message")

        status, headers, _ = curl("--data-urlencode", "txtUsername=" + ADMIN,
                                  "--data-urlencode", "txtPassword=" + PASSWORD,
                                  server.url("login.xsi"))
        check(status == "HTTP/1.1 302 Moved", "login status " + status)
        check(headers.get("location") == "index.xsi", "login redirect " + repr(headers.get("location")))
        cookie = headers.get("set-cookie", "")
        match = re.fullmatch(r"sessionid=([A-Za-z0-9]{24}); Path=/; HttpOnly; SameSite=Strict", cookie)
        check(match is not None, "session cookie " + repr(cookie))
        session = match.group(1) if match else "none"

        status, headers, body = curl("-H", "Cookie: sessionid=" + session, server.url("index.xsi"))
        check(status == "HTTP/1.1 200 OK", "index.xsi with the session: " + status)
        check("Uptime " in body, "the home page shows the uptime")
        status, headers, _ = curl(server.url("index.xsi"))
        check(status == "HTTP/1.1 302 Moved" and headers.get("location") == "login.htm",
              "index.xsi without a session goes to the login page: " + status)

        check(server.stop() == 0, "orvanta -d stops with 0 after SIGINT")
        log = server.system_log()
        check("Failed login, operator Admin tried to login from IP 127.0.0.1" in log,
              "failed login in the system log")
        check("Operator Admin login from IP 127.0.0.1" in log, "login in the system log")
        if failures:
            print("--- console\n" + server.console())
            print("--- system log\n" + log)
    if failures:
        return 1
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
