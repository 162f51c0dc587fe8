#!/usr/bin/python3
"""The setup guide panel and the data extraction interface against one `orvanta -d` on a
settings fixture: a TCP service agent (RDP kind) tested every 2 s against a socat listener, and
an operator "noc" with the quick-login right in the agent's group, whose key the writer prints.

With curl (no request sends a session cookie): the agent's chart as PNG (pngcheck passes and
reports 747 x 120), the directory page, the version text, and 403 without the key, with a wrong key and for an
operator without the quick-login right. In headless Chromium: a fresh root shows the home page
with the panel of the four guides (the default administrator has the guide switched on).
Fails on a console error or a failed request. Screenshots go to the folder given third.

Usage: setup_guide_browser.py <folder of the built orvanta> <the built settings_fixture>
                              <screenshot folder>"""

import json
import os
import re
import subprocess
import sys
import tempfile
import time

from orvanta_server import OrvantaServer, free_port
from page_run import logged_in, outcome, screenshot_folder, stop_server
from web_checks import check, check_clean, curl

NOC = "noc"
PLAIN = "plain"
GUIDES = ["Program settings", "Setup operators", "Creating action lists", "Start monitoring"]


def fixture(open_port):
    return {
        "networks": [{"name": "lan"}],
        "operators": [
            {"name": NOC, "password": "Noc-Pass1", "rights": 0x100 | 0x800 | 0x20,
             "quicklogin": True},
            # A key made while he had the right; the right is gone.
            {"name": PLAIN, "password": "Plain-Pass1", "rights": 0x800 | 0x20,
             "quicklogin": True},
        ],
        "groups": [{"name": "watch", "operators": [NOC, PLAIN]}],
        "hosts": [{"name": "web1", "address": "127.0.0.1", "network": "lan", "group": "watch",
                   "agents": [{"kind": "TRDPPlugin", "name": "rdp", "port": open_port,
                               "interval": 2}]}],
    }


def extract(server, **params):
    """Status line, headers and body of one extract request, without a cookie."""
    args = ["-G"]
    for name, value in params.items():
        args += ["--data-urlencode", "%s=%s" % (name, value)]
    return curl(*args, server.url("extract.xsi"))


def run_extract(server):
    key = server.keys.get(NOC, "")
    check(len(key) > 0, "the writer printed noc's key: %s" % server.keys)
    status, headers, body = extract(server, user=NOC, key=key, cmd="VERSION")
    check(status == "HTTP/1.1 200 OK" and body == "2.1", "the version: %s %r" % (status, body))
    check(headers.get("content-type") == "application/unknown", "its type: %s" % headers)
    check("set-cookie" not in headers, "no session is made: %s" % headers)

    refused = [dict(user=NOC, cmd="version"), dict(user=NOC, key=key + "0", cmd="version"),
               dict(user=PLAIN, key=server.keys.get(PLAIN, ""), cmd="version")]
    for params in refused:
        status, _, _ = extract(server, **params)
        check(status == "HTTP/1.1 403 Forbidden", "refused %s: %s" % (params.get("user"), status))

    status, headers, body = extract(server, user=NOC, key=key, cmd="dir")
    ids = re.findall(r"<small>(\d+)</small></td><td[^>]*><small>rdp</small>", body)
    check(status == "HTTP/1.1 200 OK" and len(ids) == 1, "the directory names the agent: %s" % body)
    check(headers.get("content-type") == "text/html; charset=utf-8", "a page: %s" % headers)
    if not ids:
        return
    # The agent's status chart (its second value: the test time is not drawn unless the
    # operator chose it), once the agent has been tested a few times.
    png = os.path.join(tempfile.mkdtemp(prefix="ov_extract_"), "g.png")
    url = server.url("extract.xsi?user=%s&key=%s&cmd=agent_graph&id=%s&param1=1" % (NOC, key, ids[0]))
    report = ""
    deadline = time.time() + 60
    while time.time() < deadline:
        code = subprocess.run(["curl", "-sS", "--max-time", "15", "-o", png, "-w", "%{http_code}",
                               url], capture_output=True, text=True).stdout
        if code == "200":
            result = subprocess.run(["pngcheck", png], capture_output=True, text=True)
            report = result.stdout.strip()
            check(result.returncode == 0, "pngcheck passes: %s" % report)
            break
        time.sleep(1)
    check("(747x120," in report, "the chart is 747 x 120: %r" % report)


def run_browser(server, shots):
    with logged_in(server) as browser:
        browser.open(server.url())
        path = browser.evaluate("location.pathname")
        check(path in ("/", "/index.xsi"), "the home page: %s" % path)
        guides = browser.texts("#setup-guide .guide-list li")
        check(guides == GUIDES, "the panel's four guides: %s" % guides)
        info = browser.evaluate("document.querySelector('#setup-guide .guide-info').innerText")
        check(info == "Welcome to the OVT setup guide.", "the welcome text: %r" % info)
        browser.screenshot(os.path.join(shots, "setup-guide.png"), 1280, 800)
        browser.screenshot(os.path.join(shots, "setup-guide-phone.png"), 390, 844)
        check_clean(browser, "home page with the setup guide")


def main():
    shots = screenshot_folder(3)
    open_port = free_port()
    listener = subprocess.Popen(["socat", "TCP-LISTEN:%d,bind=127.0.0.1,fork,reuseaddr" % open_port,
                                 "/dev/null"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        with OrvantaServer(sys.argv[1], json.dumps(fixture(open_port)), sys.argv[2]) as server:
            run_extract(server)
            run_browser(server, shots)
            stop_server(server)
    finally:
        listener.terminate()
        listener.wait(timeout=10)
    return outcome(shots)


if __name__ == "__main__":
    sys.exit(main())
