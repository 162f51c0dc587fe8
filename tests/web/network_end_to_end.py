#!/usr/bin/env python3
"""End to end: the network pages of `orvanta -d` through curl, on a settings fixture with two
networks (the first the default) and a host in each. Logged in as the default administrator:
deleting the default network is refused, switching a network off and on lands twice on its
information page with the opposite action offered, and a stored new network appears in the
network list.

Usage: network_end_to_end.py <folder of the built orvanta> <the built settings_fixture>"""

import json
import re
import sys

from login_end_to_end import ADMIN, PASSWORD
from orvanta_server import OrvantaServer
from web_checks import SAME_ORIGIN, check, curl, failures

FIXTURE = {
    "networks": [{"name": "lan"}, {"name": "dmz"}],
    "operators": [],
    "groups": [],
    "hosts": [{"name": "web1", "address": "127.0.0.1", "network": "lan",
               "agents": [{"kind": "TSMTPPlugin", "name": "smtp"}]},
              {"name": "db1", "address": "127.0.0.1", "network": "dmz",
               "agents": [{"kind": "TSMTPPlugin", "name": "smtp2"}]}],
}

FORM = ["txtNetworkDescription=", "txtCustomerName=ACME", "txtCustomerAddress1=",
        "txtCustomerAddress2=", "txtCustomerPhone=", "txtCustomerFax=", "txtCustomerContact=",
        "txtCustomerContactEmail=", "txtCustomerContactCellphone=", "txtCustomerAdditional="]


def network_ids(body):
    """Network name -> id, from the links of the network list."""
    found = re.findall(r'href="network\.info\.xsi\?networkid=(\d+)" title="([^"]*)"', body)
    return {name: number for number, name in found}


def main():
    with OrvantaServer(sys.argv[1], json.dumps(FIXTURE), sys.argv[2]) as server:
        status, headers, _ = curl("--data-urlencode", "txtUsername=" + ADMIN,
                                  "--data-urlencode", "txtPassword=" + PASSWORD,
                                  server.url("login.xsi"))
        check(status == "HTTP/1.1 302 Moved", "login status " + status)
        session = ["-H", "Cookie: " + headers.get("set-cookie", "").split(";")[0]] + SAME_ORIGIN

        status, _, body = curl(*session, server.url("network.list.xsi"))
        check(status == "HTTP/1.1 200 OK", "network list: " + status)
        ids = network_ids(body)
        check(set(ids) == {"lan", "dmz"}, "both networks listed: %s" % ids)
        lan, dmz = ids.get("lan", "0"), ids.get("dmz", "0")

        for page in ("network.confirmremove.xsi", "network.delete.xsi"):
            status, _, body = curl(*session, server.url(page + "?networkid=" + lan))
            check("Illegal to remove the default network" in body,
                  page + " of the default network is refused")

        for title in ("Activate", "Deactivate"):
            status, headers, _ = curl(*session,
                                      server.url("network.activate.xsi?networkid=" + dmz))
            location = headers.get("location", "")
            check(status == "HTTP/1.1 302 Moved" and location == "network.info.xsi?networkid=" + dmz,
                  "activate redirects to the info page: %s %s" % (status, location))
            status, _, body = curl(*session, server.url(location))
            check('id="activate"' in body and ">%s</a>" % title in body,
                  "the info page offers " + title)

        status, headers, _ = curl(*session, "--data",
                                  "&".join(["networkid=", "txtNetworkName=+branch+",
                                            "chkActive=1", "lasturl=network.list.xsi"] + FORM),
                                  server.url("network.store.xsi"))
        check(status == "HTTP/1.1 302 Moved" and headers.get("location") == "network.list.xsi",
              "store redirects to the list: %s %s" % (status, headers.get("location")))
        status, _, body = curl(*session, server.url("network.list.xsi"))
        check("branch" in network_ids(body), "the stored network is listed: %s" % network_ids(body))

        check(server.stop() == 0, "orvanta -d stops with 0 after SIGINT")
        if failures:
            print("--- console\n" + server.console())
    if failures:
        return 1
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
