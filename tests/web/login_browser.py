#!/usr/bin/python3
"""The login page in a real browser: headless Chromium (Debian's chromium) driven over its
DevTools protocol (Debian's python3-websocket) against `orvanta -d` in a private root folder.
Opens the login page, is refused with a wrong password, logs in as the default administrator
and checks the redirect to the home page index.xsi and the session cookie (HttpOnly,
SameSite Strict). Fails on a console error or a failed request. Screenshots (1280x800, and 390x844 for the login page) go to
the folder given as the second argument.

Usage: login_browser.py <folder of the built orvanta> <screenshot folder>"""

import json
import os
import sys

from browser import Browser
from orvanta_server import OrvantaServer

ADMIN = "Admin"
PASSWORD = "Bexlo"  # init.cfg admin_password, at its default

failures = []


def check(condition, text):
    if not condition:
        failures.append(text)
        print("FAIL: " + text)


def problems(events, expected_404):
    """Console errors and failed requests among the events (the expected 404 aside)."""
    found = []
    urls = {e["params"]["requestId"]: e["params"]["request"]["url"] for e in events
            if e.get("method") == "Network.requestWillBeSent"}

    def expected(url):
        return bool(expected_404) and url.endswith("/" + expected_404)

    for event in events:
        method, params = event.get("method"), event.get("params", {})
        if method == "Runtime.consoleAPICalled" and params.get("type") == "error":
            found.append("console error: %s" % params.get("args"))
        elif method == "Log.entryAdded" and params["entry"].get("level") == "error":
            # The browser shows its own error page for the empty 404 and reports it from there.
            url = params["entry"].get("url", "")
            if not (expected(url) or (expected_404 and url.startswith("chrome-error://"))):
                found.append("log error: %s %s" % (params["entry"].get("text"), url))
        elif method == "Network.loadingFailed":
            url = urls.get(params.get("requestId"), "?")
            if not expected(url):
                found.append("failed request: %s %s" % (params.get("errorText"), url))
        elif method == "Network.responseReceived":
            response = params["response"]
            if response["status"] >= 400 and not expected(response["url"]):
                found.append("HTTP %d for %s" % (response["status"], response["url"]))
    return found


def submit_login(browser, name, password):
    browser.evaluate(
        "document.getElementById('txtUsername').value = %s;"
        "document.getElementById('txtPassword').value = %s;"
        "document.querySelector('form').submit();" % (json.dumps(name), json.dumps(password)))
    browser.wait_for("Page.loadEventFired")


def main():
    shots = sys.argv[2]
    os.makedirs(shots, exist_ok=True)
    with OrvantaServer(sys.argv[1]) as server:
        browser = Browser()
        try:
            browser.call("Page.navigate", url=server.url())
            browser.wait_for("Page.loadEventFired")
            check(browser.evaluate("document.title") == "Orvanta", "login page title")
            check(browser.evaluate("!!document.querySelector('label[for=txtUsername]')"),
                  "the name field has its label")
            browser.screenshot(os.path.join(shots, "login.png"), 1280, 800)
            browser.screenshot(os.path.join(shots, "login-phone.png"), 390, 844)
            for problem in problems(browser.collect(), None):
                check(False, "login page: " + problem)

            submit_login(browser, ADMIN, "wrong")
            text = browser.evaluate("document.body.innerText") or ""
            check("Login failed" in text, "refused login shows the message")
            check(browser.evaluate("location.pathname") == "/login.xsi", "refused login stays on the form")
            browser.screenshot(os.path.join(shots, "login-refused.png"), 1280, 800)
            for problem in problems(browser.collect(), None):
                check(False, "refused login: " + problem)

            submit_login(browser, ADMIN, PASSWORD)
            events = browser.collect()
            statuses = {e["params"]["response"]["url"]: e["params"]["response"]["status"]
                        for e in events if e.get("method") == "Network.responseReceived"}
            redirects = [e["params"]["redirectResponse"] for e in events
                         if e.get("method") == "Network.requestWillBeSent"
                         and "redirectResponse" in e.get("params", {})]
            check(any(r["status"] == 302 and r["url"].endswith("/login.xsi") for r in redirects),
                  "the login answers with a redirect")
            check(statuses.get(server.url("index.xsi")) == 200,
                  "the home page index.xsi is shown: %s" % statuses)
            history = browser.call("Page.getNavigationHistory")
            current = history["entries"][history["currentIndex"]]["url"]
            check(current == server.url("index.xsi"), "the browser is on index.xsi: " + current)
            for problem in problems(events, "index.xsi"):
                check(False, "login: " + problem)
            cookies = browser.call("Network.getCookies", urls=[server.url()])["cookies"]
            session = [c for c in cookies if c["name"] == "sessionid"]
            check(len(session) == 1 and len(session[0]["value"]) == 24, "session cookie %s" % cookies)
            if session:
                check(session[0]["httpOnly"], "the session cookie is HttpOnly")
                check(session[0].get("sameSite") == "Strict", "the session cookie is SameSite Strict")
                check(session[0]["path"] == "/", "the session cookie's path is /")
        finally:
            browser.close()
        server.stop()
        if failures:
            print("--- console\n" + server.console())
    if failures:
        return 1
    print("ok; screenshots in " + shots)
    return 0


if __name__ == "__main__":
    sys.exit(main())
