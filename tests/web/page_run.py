"""What the browser scripts of the pages share around their checks: the screenshot folder, a
Chromium logged in to the server under test, the stop of `orvanta -d` with its console shown
when a check failed, and the script's exit code."""

import contextlib
import os
import sys

from browser import Browser
from login_browser import submit_login
from login_end_to_end import ADMIN, PASSWORD
from web_checks import check, failures


def screenshot_folder(argument):
    """The folder named by the script's argument at that index, made if missing."""
    shots = sys.argv[argument]
    os.makedirs(shots, exist_ok=True)
    return shots


@contextlib.contextmanager
def logged_in(server, name=ADMIN, password=PASSWORD):
    """A Chromium logged in to the server; what the home page loaded is not the caller's
    concern, so its events are dropped. Closed at the end, also after a failure."""
    browser = Browser()
    try:
        browser.open(server.url())
        submit_login(browser, name, password)
        browser.collect()
        yield browser
    finally:
        browser.close()


def stop_server(server, clean_exit=False):
    """Stops `orvanta -d` (SIGINT); its console is printed when a check failed. clean_exit: a
    stop that does not exit with 0 is a failure too."""
    code = server.stop()
    if clean_exit:
        check(code == 0, "orvanta -d stops with 0 after SIGINT")
    if failures:
        print("--- console\n" + server.console())


def outcome(shots=None):
    """The script's exit code: 1 when a check failed."""
    if failures:
        return 1
    print("ok; screenshots in " + shots if shots else "ok")
    return 0
