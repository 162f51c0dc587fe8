#!/usr/bin/env python3
"""End to end: a dependency tree built on the host pages of `orvanta -d` through curl, on a
settings fixture with a host at 127.0.0.1 and three TCP agents (remote desktop probes, which
only connect) against listeners of this script. The form posted with a root and two children
makes the tree, whose own thread then tests them instead of the tick: the root fails on its
closed port, and while it stays Failed the children's listeners get no connection; once the
root's next try finds its listener open, the children are connected after it. A pass over
the tree takes its test time (60 s, the least a tree takes), so each step may wait for a pass.

Usage: object_dependency_end_to_end.py <folder of the built orvanta> <the built settings_fixture>"""

import json
import re
import socket
import sys
import threading
import time

from login_end_to_end import ADMIN, PASSWORD
from orvanta_server import OrvantaServer
from web_checks import check, curl, failures

PASS_WAIT = 200  # seconds: a pass of 60 s, twice over, with room for a busy machine


class Listener:
    """A loopback listener that accepts every connection, notes when, and closes it."""

    def __init__(self, port=0):
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.sock.bind(("127.0.0.1", port))
        self.sock.listen(16)
        self.port = self.sock.getsockname()[1]
        self.accepted = []
        self.thread = threading.Thread(target=self._accept, daemon=True)
        self.thread.start()

    def _accept(self):
        while True:
            try:
                peer, _ = self.sock.accept()
            except OSError:
                return
            self.accepted.append(time.monotonic())
            peer.close()

    def close(self):
        try:
            self.sock.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        self.sock.close()
        self.thread.join(5)


def wait_for(condition, seconds):
    until = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > until:
            return False
        time.sleep(0.5)
    return True


def main():
    closed = Listener()
    root_port = closed.port
    closed.close()  # the root's port, refused until it is opened again
    children = [Listener(), Listener()]
    fixture = {
        "networks": [{"name": "lan"}],
        "hosts": [{"name": "peers", "address": "127.0.0.1", "network": "lan",
                   "agents": [{"kind": "TRDPPlugin", "name": "root", "port": root_port},
                              {"kind": "TRDPPlugin", "name": "child1",
                               "port": children[0].port},
                              {"kind": "TRDPPlugin", "name": "child2",
                               "port": children[1].port}]}],
    }
    root = None
    with OrvantaServer(sys.argv[1], json.dumps(fixture), sys.argv[2]) as server:
        status, headers, _ = curl("--data-urlencode", "txtUsername=" + ADMIN,
                                  "--data-urlencode", "txtPassword=" + PASSWORD,
                                  server.url("login.xsi"))
        check(status == "HTTP/1.1 302 Moved", "login: " + status)
        session = ["-H", "Cookie: " + headers.get("set-cookie", "").split(";")[0]]

        def get(url):
            return curl(*session, server.url(url))[2]

        object_id = re.search(r'object\.info\.xsi\?objectid=(\d+)', get("object.list.xsi"))
        object_id = object_id.group(1) if object_id else "0"
        form = get("object.createdep.xsi?objectid=" + object_id)
        ids = {name: number for number, name in
               re.findall(r'<option value="(\d+)"\s*>([^<]*)</option>', form)}
        check({"root", "child1", "child2"} <= set(ids), "the form offers the agents: %s" % ids)

        # The network list unfolded down to the agents, for each agent's status and test count.
        network = re.search(r'class="tree-network[^"]*" data-node="(\d+)"', get("network.list.xsi"))
        get("network.list_shownode.xsi?nodeid=" + (network.group(1) if network else "0"))
        host = re.search(r'class="tree-object[^"]*" data-node="(\d+)"', get("network.list.xsi"))
        get("network.list_shownode.xsi?nodeid=" + (host.group(1) if host else "0"))

        def row(agent):
            body = get("network.list.xsi")
            at = body.find('title="%s"' % agent)
            return body[at:body.find("</tr>", at)] if at >= 0 else ""

        def tests(agent):
            found = re.findall(r"\((\d+)\)</td>", row(agent))
            return int(found[-1]) if found else -1

        before = tests("root")
        check(before >= 0, "the root's test count is listed")
        status, headers, _ = curl(
            *session, "--data", "objectid=%s&lstTree=0&txtTreeName=+chain+&lstAgents=%s"
            "&lstChilds=%s&lstChilds=%s&lasturl=object.list.xsi"
            % (object_id, ids.get("root", "0"), ids.get("child1", "0"), ids.get("child2", "0")),
            server.url("object.create_dependency.xsi"))
        check(status == "HTTP/1.1 302 Moved" and headers.get("location") == "object.list.xsi",
              "the tree is created: %s %s" % (status, headers.get("location")))
        check('chain' in get("settings.depgroup2.xsi"), "the tree list names the new tree")

        # The tree's thread tries the root and finds it failed.
        check(wait_for(lambda: tests("root") > before and "Status: Failed" in row("root"),
                       PASS_WAIT), "the tree's thread tests the failing root")
        counts = [len(child.accepted) for child in children]
        tried = tests("root")
        # The root's port opens at once: the root stays Failed until the tree tries it again
        # in the next pass, so the children's turns in this pass still find it failed. A
        # further try of the root means those turns came and went.
        root = Listener(root_port)
        check(wait_for(lambda: root.accepted and tests("root") > tried, PASS_WAIT),
              "the root is tried again in the next pass")
        tried_at = root.accepted[0] if root.accepted else time.monotonic()
        before_try = [sum(1 for at in child.accepted if at < tried_at) for child in children]
        check(before_try == counts,
              "no child is connected while the root fails: %s -> %s" % (counts, before_try))

        check(wait_for(lambda: all(len(child.accepted) > count
                                   for child, count in zip(children, counts)), PASS_WAIT),
              "the children are connected once the root answers")
        firsts = [child.accepted[count] for child, count in zip(children, counts)
                  if len(child.accepted) > count]
        check(root.accepted and all(root.accepted[0] < first for first in firsts),
              "the root is connected before its children")

        check(server.stop() == 0, "orvanta -d stops with 0 after SIGINT")
        if failures:
            print("--- console\n" + server.console())
    for listener in children + ([root] if root else []):
        listener.close()
    if failures:
        return 1
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
