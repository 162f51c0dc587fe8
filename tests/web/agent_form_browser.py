#!/usr/bin/python3
"""Adding and editing an agent through its form, in headless Chromium (the shared Browser),
against `orvanta -d` on a settings fixture with one host at 127.0.0.1 and a vsftpd started by
the test (its port in the work folder). From the host page: add agents,
choose FTP, post an interval of 9 (the form comes back with the reason and what was typed, the
typed password not among it), post a valid form with the vsftpd user, land on the host page;
the agent goes Ok within the next ticks. Then its form again: the password shows "******", and
stored unchanged the agent still logs in (vsftpd's log shows the user's log-in after the
store). Fails on a console error or a failed request. Screenshots go to the folder given third.

Usage: agent_form_browser.py <folder of the built orvanta> <the built settings_fixture>
                             <screenshot folder>"""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

from orvanta_server import OrvantaServer
from page_run import logged_in, outcome, screenshot_folder, stop_server
from web_checks import check, check_clean

HERE = os.path.dirname(os.path.abspath(__file__))
VSFTPD = os.path.join(HERE, "..", "peers", "vsftpd")
USER = "ovftp"
USER_PASSWORD = "Ftp-Pass-1"
FIXTURE = {"networks": [{"name": "lan"}],
           "hosts": [{"name": "files", "address": "127.0.0.1", "network": "lan", "agents": []}]}


def read(work, name):
    with open(os.path.join(work, name)) as f:
        return f.read().strip()


def logins(work, user):
    """The user's successful log-ins in vsftpd's log so far."""
    try:
        text = open(os.path.join(work, "vsftpd.log"), errors="replace").read()
    except OSError:
        return 0
    return sum(1 for line in text.splitlines() if "OK LOGIN" in line and "[%s]" % user in line)


def fill(browser, values):
    """Types the values into the fields of the agent form, by name."""
    browser.evaluate(
        "(() => { const values = %s; for (const name in values)"
        " document.querySelector('#frmAgentEdit [name=\"' + name + '\"]').value = values[name];"
        " })()" % json.dumps(values))


def click(browser, selector):
    browser.evaluate("document.querySelector(%s).click()" % json.dumps(selector))
    browser.wait_for("Page.loadEventFired")


def field(browser, name):
    return browser.evaluate(
        "(() => { const f = document.querySelector('#frmAgentEdit [name=\"%s\"]');"
        " return f ? f.value : null; })()" % name)


def agent_status(browser, server, host_url):
    browser.open(host_url)
    return browser.evaluate(
        "(() => { const row = Array.from(document.querySelectorAll('#agents tbody tr'))"
        ".find(r => r.innerText.includes('ftp-files'));"
        " return row ? row.querySelector('td').innerText.trim() : ''; })()")


def wait_ok(browser, server, host_url, what):
    status = ""
    deadline = time.time() + 90
    while time.time() < deadline:
        status = agent_status(browser, server, host_url)
        if "Ok" in status:
            break
        time.sleep(2)
    check("Ok" in status, "%s: the agent is Ok: %s" % (what, status))


def run(server, work, shots):
    port = read(work, "port").split()[1]
    user = read(work, "user")
    password = read(work, "password")
    with logged_in(server) as browser:
        browser.open(server.url("object.list.xsi"))
        host = browser.evaluate(
            "Array.from(document.querySelectorAll('a')).find(a => a.innerText.trim() == 'files'"
            " && a.getAttribute('href').startsWith('object.info.xsi')).href")
        check(bool(host), "the host's link on the host list")
        browser.open(host)
        host_url = browser.evaluate("location.href")
        click(browser, "#addagent")
        check("agent.new.xsi" in browser.evaluate("location.href"), "the kind selection page")
        kinds = browser.evaluate("document.querySelectorAll('input[name=chkAgent]').length")
        check(kinds > 10, "every agent kind is offered: %s" % kinds)
        browser.screenshot(os.path.join(shots, "agent-select.png"), 1280, 800)
        check_clean(browser, "kind selection")

        browser.evaluate("document.querySelector('input[name=chkAgent][value=TFTPPlugin]').click()")
        click(browser, "input[name=btnAdd]")
        check("agent.edit.xsi" in browser.evaluate("location.href"), "the new agent's form")
        check(field(browser, "shortname") == "TFTPPlugin", "the form names the kind")
        typed = {"txtAgentName": "ftp-files", "txtUpdateInterval": "9", "txtPortNumber": port,
                 "txtUser": user, "txtPass": password}
        fill(browser, typed)
        click(browser, "input[name=btnStore]")
        error = browser.evaluate(
            "(() => { const e = document.getElementById('form-error');"
            " return e ? e.innerText.trim() : ''; })()")
        check(error != "", "the refused form says why: %s" % error)
        for name in ("txtAgentName", "txtUpdateInterval", "txtPortNumber", "txtUser"):
            check(field(browser, name) == typed[name],
                  "%s keeps what was typed: %s" % (name, field(browser, name)))
        check(field(browser, "txtPass") == "", "the typed password is not sent back")
        check(password not in browser.evaluate("document.documentElement.outerHTML"),
              "the typed password is nowhere in the page")
        note = browser.evaluate(
            "(() => { const f = document.querySelector('#frmAgentEdit [name=txtPass]');"
            " const n = f && f.parentElement.querySelector('.field-error');"
            " return n ? n.innerText.trim() : ''; })()")
        check(note == "Enter the new password again", "the note beside the password: %s" % note)
        browser.screenshot(os.path.join(shots, "agent-form-refused.png"), 1280, 1800)
        check_clean(browser, "refused form")

        fill(browser, {"txtUpdateInterval": "10", "txtPass": password})
        click(browser, "input[name=btnStore]")
        landed = browser.evaluate("location.href")
        check("object.info.xsi" in landed, "stored, back on the host page: %s" % landed)
        # A new agent shows Ok before its first test: its log-in is what tells it was tested.
        deadline = time.time() + 60
        while logins(work, user) < 1 and time.time() < deadline:
            time.sleep(1)
        check(logins(work, user) >= 1, "vsftpd saw the user log in")
        wait_ok(browser, server, host_url, "after adding")

        browser.open(host_url)
        agent = browser.evaluate(
            "Array.from(document.querySelectorAll('#agents a')).find(a =>"
            " a.innerText.trim() == 'ftp-files').href")
        browser.open(agent)
        click(browser, "#editagent")
        check(field(browser, "txtPass") == "******", "the stored password's placeholder: %s"
              % field(browser, "txtPass"))
        check(field(browser, "txtUpdateInterval") == "10", "the stored interval")
        browser.screenshot(os.path.join(shots, "agent-form-edit.png"), 1280, 800)
        check_clean(browser, "edit form")
        before = logins(work, user)
        click(browser, "input[name=btnStore]")
        check("agent.info.xsi" in browser.evaluate("location.href"), "stored, back on the agent")
        deadline = time.time() + 60
        while logins(work, user) <= before and time.time() < deadline:
            time.sleep(1)
        check(logins(work, user) > before, "the agent still logs in after the store")
        wait_ok(browser, server, host_url, "after the unchanged store")
        check_clean(browser, "host page")


def main():
    shots = screenshot_folder(3)
    work = tempfile.mkdtemp(prefix="ov_agentform_ftp_")
    # The peer's account, handed to its start script in files.
    for name, value in (("user", USER), ("password", USER_PASSWORD)):
        with open(os.path.join(work, name), "w") as f:
            f.write(value)
    subprocess.run(["bash", os.path.join(VSFTPD, "start.sh"), work], check=True, timeout=120)
    try:
        with OrvantaServer(sys.argv[1], json.dumps(FIXTURE), sys.argv[2]) as server:
            run(server, work, shots)
            stop_server(server)
    finally:
        subprocess.run(["bash", os.path.join(VSFTPD, "stop.sh"), work], timeout=60)
        shutil.rmtree(work, ignore_errors=True)
    return outcome(shots)


if __name__ == "__main__":
    sys.exit(main())
