#!/usr/bin/python3
"""The operator pages end to end against `orvanta -d` on a settings fixture. In headless
Chromium (the shared Browser) the administrator creates an operator with the quick-login right
through the operator form and sees his access key once, on the store's answer; the key opens
the quick-login page 0. Then, with curl on the same server: the new operator's rights are
changed while he is logged in and his next page sees them; a compression threshold of 10 KB
stored on his own-settings page compresses his next reply above 10240 bytes; he is deleted and
his next request gets the login page. After the stop the system log does not hold the key.
Screenshots go to the folder given third.

Usage: operator_browser.py <folder of the built orvanta> <the built settings_fixture>
                           <screenshot folder>"""

import json
import os
import re
import sys

from login_end_to_end import ADMIN, PASSWORD
from orvanta_server import OrvantaServer
from page_run import logged_in, screenshot_folder
from web_checks import SAME_ORIGIN, check, check_clean, curl, failures

NEW = "quick"
NEW_PASSWORD = "Quick-Pass1"
FIXTURE = {"networks": [{"name": "lan"}]}
KEY = re.compile(r"\b[0-9a-f]{32}\b")


def log_in(server, name, password):
    status, headers, _ = curl("--data-urlencode", "txtUsername=" + name,
                              "--data-urlencode", "txtPassword=" + password,
                              server.url("login.xsi"))
    check(status == "HTTP/1.1 302 Moved", "login of %s: %s" % (name, status))
    cookie = headers.get("set-cookie", "")
    return cookie.split(";")[0].partition("=")[2]


def get(server, session, page, *extra):
    return curl("-H", "Cookie: sessionid=" + session, *SAME_ORIGIN, *extra, server.url(page))


def post(server, session, page, fields):
    args = []
    for name, value in fields:
        args += ["--data-urlencode", "%s=%s" % (name, value)]
    return curl("-H", "Cookie: sessionid=" + session, *args, server.url(page))


def create_in_browser(browser, server, shots):
    """The new operator through the form; returns the key the answer shows."""
    browser.open(server.url("operator.new.xsi"))
    browser.evaluate(
        "document.getElementById('txtUserName').value = %s;"
        "document.getElementById('txtPassWord').value = %s;"
        "document.getElementById('txtPassWord2').value = %s;"
        "document.getElementById('txtEmail').value = 'quick@example.org';"
        "for (const id of ['chkQuickLogin', 'chkRightAgent_R', 'chkRightGroups_R'])"
        "  document.getElementById(id).checked = true;"
        "document.querySelector('input[name=btnStore]').click();"
        % (json.dumps(NEW), json.dumps(NEW_PASSWORD), json.dumps(NEW_PASSWORD)))
    browser.wait_for("Page.loadEventFired")
    text = browser.evaluate("document.querySelector('main').innerText") or ""
    keys = KEY.findall(text)
    check(len(keys) == 1, "the store's answer shows one key: %r" % text[:300])
    href = browser.evaluate("location.href") or ""
    check(not KEY.search(href), "the key is not in the address: " + href)
    browser.screenshot(os.path.join(shots, "operator-key.png"), 1280, 800)
    check_clean(browser, "key page")
    link = browser.evaluate("Array.from(document.querySelectorAll('main a'))"
                            ".map(a => a.getAttribute('href')).join(' ')") or ""
    check("operator.list.xsi" in link, "the answer leads to the operator list: " + link)

    browser.open(server.url("operator.list.xsi"))
    names = browser.texts("#operators tbody td.name a")
    check(NEW in names, "the list shows the new operator: %s" % names)
    check(not KEY.search(browser.evaluate("document.body.innerHTML") or ""),
          "the list does not show the key")
    browser.screenshot(os.path.join(shots, "operator-list.png"), 1280, 800)
    browser.screenshot(os.path.join(shots, "operator-list-phone.png"), 390, 844)
    check_clean(browser, "operator list")
    return keys[0] if keys else ""


def main():
    shots = screenshot_folder(3)
    with OrvantaServer(sys.argv[1], json.dumps(FIXTURE), sys.argv[2]) as server:
        with logged_in(server) as browser:
            key = create_in_browser(browser, server, shots)

        status, _, _ = curl("-G", "--data-urlencode", "user=" + NEW, "--data-urlencode",
                            "key=" + key, "--data-urlencode", "page=0",
                            server.url("autologin.xsi"))
        check(status != "HTTP/1.1 403 Forbidden", "the shown key opens page 0: " + status)

        admin = log_in(server, ADMIN, PASSWORD)
        quick = log_in(server, NEW, NEW_PASSWORD)
        _, _, body = get(server, quick, "operator.new.xsi")
        check("You do not have sufficient access" in body, "he may not open the form yet")
        _, _, body = get(server, admin, "operator.list.xsi")
        found = re.search(r'operator\.edit\.xsi\?operatorid=(\d+)">' + NEW + "<", body)
        check(found is not None, "the list links his form")
        operator_id = found.group(1) if found else "0"
        fields = [("operatorid", operator_id), ("txtUserName", NEW), ("txtPassWord", "******"),
                  ("txtPassWord2", ""), ("txtDescription", ""), ("txtSMSNumber", ""),
                  ("txtEmail", "quick@example.org"), ("txtPageGateUser", ""),
                  ("txtCompression", ""), ("txtInfoName", ""), ("txtInfoPhone", ""),
                  ("txtInfoCellphone", ""), ("txtAddress1", ""), ("txtAddress2", ""),
                  ("txtAdditional", ""), ("chkQuickLogin", "1"), ("chkRightAgent_R", "1"),
                  ("chkRightGroups_R", "1"), ("chkRightGroups_W", "1")]
        status, headers, _ = post(server, admin, "operator.store.xsi", fields)
        check(status == "HTTP/1.1 302 Moved" and headers.get("location") == "operator.list.xsi",
              "his rights are stored: %s %s" % (status, headers.get("location")))
        _, _, body = get(server, quick, "operator.new.xsi")
        check('name="txtUserName"' in body, "his next page sees the new right")

        status, _, _ = post(server, quick, "operator.mysettings_store.xsi",
                            [("txtPassWord", ""), ("txtPassWord2", ""), ("txtSMSNumber", ""),
                             ("txtEmail", "quick@example.org"), ("txtPageGateUser", ""),
                             ("txtCompression", "10")])
        check(status == "HTTP/1.1 302 Moved", "his own settings are stored: " + status)
        # His form and his groups' list make a reply above 10 KB with enough operators.
        for n in range(20):
            status, _, _ = post(server, admin, "operator.store.xsi",
                 [(name, value) for name, value in fields
                  if name not in ("operatorid", "txtUserName", "txtPassWord", "txtPassWord2",
                                  "chkQuickLogin", "txtDescription")]
                 + [("operatorid", "0"), ("txtUserName", "filler-%02d" % n),
                    ("txtPassWord", "Filler-Pass1"), ("txtPassWord2", "Filler-Pass1"),
                    ("txtDescription", ("an operator who makes the list long " * 7)[:250])])
            check(status == "HTTP/1.1 302 Moved", "filler %d stored: %s" % (n, status))
        status, headers, body = get(server, quick, "operator.list.xsi", "--compressed")
        check(status == "HTTP/1.1 200 OK", "his list: " + status)
        check(len(body) > 10240, "the list is above 10 KB: %d" % len(body))
        check(headers.get("content-encoding") == "gzip",
              "his reply is compressed: %s" % headers.get("content-encoding"))
        _, headers, _ = get(server, admin, "operator.list.xsi", "--compressed")
        check(headers.get("content-encoding") is None, "the administrator's is not")

        status, headers, _ = get(server, admin, "operator.delete.xsi?operatorid=" + operator_id)
        check(status == "HTTP/1.1 302 Moved", "he is deleted: " + status)
        status, headers, _ = get(server, quick, "operator.list.xsi")
        check(status == "HTTP/1.1 302 Moved" and "login" in headers.get("location", ""),
              "his next request gets the login page: %s %s" % (status, headers.get("location")))
        server.stop()
        log = server.system_log()
        check(NEW in log, "the system log was read")
        check(key == "" or key not in log, "the system log does not hold the key")
    if failures:
        print("%d check(s) failed" % len(failures))
        sys.exit(1)
    print("operator pages: all checks passed")


if __name__ == "__main__":
    main()
