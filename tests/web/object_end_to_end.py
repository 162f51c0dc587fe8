#!/usr/bin/env python3
"""End to end: the host pages of `orvanta -d` through curl, on a settings fixture with two
hosts in two operator groups. Logged in as the default administrator: switching a host off
and on lands twice on its information page with the opposite action offered; deleting a host
with a lasturl redirects there and the system log records "Object <name> deleted". An
operator who sees only his own groups' hosts gets the access message for the other host.

Usage: object_end_to_end.py <folder of the built orvanta> <the built settings_fixture>"""

import json
import re
import sys

from login_end_to_end import ADMIN, PASSWORD
from orvanta_server import OrvantaServer
from web_checks import SAME_ORIGIN, check, curl, failures

OWN = "keeper"
OWN_PASSWORD = "Keeper-Pass1"
FIXTURE = {
    "networks": [{"name": "lan"}],
    "operators": [{"name": OWN, "password": OWN_PASSWORD, "rights": 0x20 | 0x40 | 0x80,
                   "mail": "keeper@example.org"}],
    "groups": [{"name": "mine", "operators": [OWN]}, {"name": "theirs", "operators": []}],
    "hosts": [{"name": "web1", "address": "127.0.0.1", "network": "lan", "group": "mine",
               "agents": [{"kind": "TSMTPPlugin", "name": "smtp"}]},
              {"name": "db1", "address": "127.0.0.1", "network": "lan", "group": "theirs",
               "agents": [{"kind": "TSMTPPlugin", "name": "smtp2"}]}],
}


def log_in(server, name, password):
    status, headers, _ = curl("--data-urlencode", "txtUsername=" + name,
                              "--data-urlencode", "txtPassword=" + password,
                              server.url("login.xsi"))
    check(status == "HTTP/1.1 302 Moved", "login of %s: %s" % (name, status))
    return ["-H", "Cookie: " + headers.get("set-cookie", "").split(";")[0]] + SAME_ORIGIN


def host_ids(body):
    """Host name -> id, from the links of the host list."""
    found = re.findall(r'href="object\.info\.xsi\?objectid=(\d+)" title="([^"]*)"', body)
    return {name: number for number, name in found}


def main():
    with OrvantaServer(sys.argv[1], json.dumps(FIXTURE), sys.argv[2]) as server:
        session = log_in(server, ADMIN, PASSWORD)
        status, _, body = curl(*session, server.url("object.list.xsi"))
        check(status == "HTTP/1.1 200 OK", "host list: " + status)
        ids = host_ids(body)
        check(set(ids) == {"web1", "db1"}, "both hosts listed: %s" % ids)
        web1, db1 = ids.get("web1", "0"), ids.get("db1", "0")

        for title in ("Activate", "Deactivate"):
            status, headers, _ = curl(*session, server.url("object.activate.xsi?objectid=" + web1))
            location = headers.get("location", "")
            check(status == "HTTP/1.1 302 Moved" and location == "object.info.xsi?objectid=" + web1,
                  "activate redirects to the info page: %s %s" % (status, location))
            status, _, body = curl(*session, server.url(location))
            check('id="activate"' in body and ">%s</a>" % title in body,
                  "the info page offers " + title)

        own = log_in(server, OWN, OWN_PASSWORD)
        status, _, body = curl(*own, server.url("object.info.xsi?objectid=" + db1))
        check("You do not have sufficient access to view this page" in body,
              "another group's host is refused: " + status)
        status, _, body = curl(*own, server.url("object.info.xsi?objectid=" + web1))
        check(status == "HTTP/1.1 200 OK" and "web1" in body, "his own host is shown: " + status)

        status, headers, _ = curl(*session, server.url(
            "object.delete.xsi?objectid=" + db1 + "&lasturl=network.list.xsi"))
        check(status == "HTTP/1.1 302 Moved" and headers.get("location") == "network.list.xsi",
              "delete redirects to lasturl: %s %s" % (status, headers.get("location")))
        status, _, body = curl(*session, server.url("object.list.xsi"))
        check(set(host_ids(body)) == {"web1"}, "the deleted host is gone: %s" % host_ids(body))

        check(server.stop() == 0, "orvanta -d stops with 0 after SIGINT")
        # The log is written once a minute and at the stop.
        check("Object db1 deleted" in server.system_log(), "the system log records the delete")
        if failures:
            print("--- console\n" + server.console())
    if failures:
        return 1
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
