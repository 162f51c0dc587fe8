#!/usr/bin/python3
"""The dependency-tree pages in headless Chromium (the shared Browser) against `orvanta -d` on a
settings fixture with one host and two agents. Makes a tree through the tree form, gives it a
root node with agent A and a child with agent B through the agent choice, and opens every page
of the trees: the list, the form (also refused with a short test time), the tree view (A's row
first, B's below it and indented further), the agent choice with its object heading, the node
and tree confirmations, and the fold and delete links. Fails on a console error or a failed
request. Screenshots (1280x800, the list also at 390x844) go to the folder given third.

Usage: deptree_browser.py <folder of the built orvanta> <the built settings_fixture>
                          <screenshot folder>"""

import json
import os
import sys

from orvanta_server import OrvantaServer
from page_run import logged_in, outcome, screenshot_folder, stop_server
from web_checks import check, check_clean

TREE = "Core <chain>"
AGENT_A = "gateway"
AGENT_B = "uplink"
FIXTURE = {
    "networks": [{"name": "lan"}],
    "hosts": [{"name": "routers", "address": "127.0.0.1", "network": "lan",
               "agents": [{"kind": "TSMTPPlugin", "name": AGENT_A, "active": False},
                          {"kind": "TSMTPPlugin", "name": AGENT_B, "active": False}]}],
}


def fill_tree_form(browser, name, test_time):
    browser.evaluate(
        "document.getElementById('txtName').value = %s;"
        "document.getElementById('txtDescription').value = 'routers before their uplinks';"
        "document.getElementById('txtTesttime').value = %s;"
        "document.getElementById('txtAlarmgen').value = '5';"
        "document.querySelector('input[name=btnStore]').click();"
        % (json.dumps(name), json.dumps(test_time)))
    browser.wait_for("Page.loadEventFired")


def choose_agent(browser, agent):
    """On the agent choice: selects the agent's option and stores; ends on the tree view."""
    browser.evaluate(
        "const list = document.getElementById('lstAgents');"
        "list.value = Array.from(list.options).find(o => o.text == %s).value;"
        "document.querySelector('input[name=btnStore]').click();" % json.dumps(agent))
    browser.wait_for("Page.loadEventFired")


def main():
    shots = screenshot_folder(3)
    with OrvantaServer(sys.argv[1], json.dumps(FIXTURE), sys.argv[2]) as server:
        with logged_in(server) as browser:
            browser.open(server.url("settings.deptree_new.xsi?lasturl=settings.depgroup2.xsi"))
            check(browser.evaluate("document.getElementById('txtTesttime').value") == "60",
                  "the new form offers 60 s")
            fill_tree_form(browser, TREE, "30")
            check("Minimum test time for the tree is 60 seconds"
                  in (browser.evaluate("document.body.innerText") or ""),
                  "a short test time is refused")
            check(browser.evaluate("document.getElementById('txtName').value") == TREE,
                  "the refused form keeps the name as typed")
            browser.screenshot(os.path.join(shots, "deptree-form-refused.png"), 1280, 800)
            check_clean(browser, "refused form")
            fill_tree_form(browser, TREE, "60")
            check(browser.evaluate("location.pathname") == "/settings.depgroup2.xsi",
                  "the store leads to the list: " + str(browser.evaluate("location.href")))
            check(browser.texts("#trees tbody td.name") == [TREE],
                  "the list names the tree: %s" % browser.texts("#trees tbody td.name"))
            check(browser.evaluate("document.querySelectorAll('#trees chain').length") == 0,
                  "the name makes no element")
            browser.screenshot(os.path.join(shots, "deptree-list.png"), 1280, 800)
            browser.screenshot(os.path.join(shots, "deptree-list-phone.png"), 390, 844)
            check_clean(browser, "list")
            tree_id = browser.evaluate(
                "new URL(document.querySelector('#trees td.name a').href).searchParams"
                ".get('treeid')")
            check(tree_id is not None and tree_id.isdigit(), "the list links the tree: %r" % tree_id)
            view = "settings.deptree_edit.xsi?treeid=%s" % tree_id

            browser.open(server.url(view))
            check(browser.evaluate("document.getElementById('tree-empty') != null"),
                  "a new tree says it has no nodes")
            check(browser.evaluate("document.getElementById('treename').textContent") == TREE,
                  "the view names the tree")
            check_clean(browser, "empty view")

            browser.open(server.url(
                "settings.deptree_selectagent.xsi?treeid=%s&nodeid=0" % tree_id))
            options = browser.texts("#lstAgents option")
            check(options == ["### routers ###", AGENT_A, AGENT_B],
                  "the choice lists the host's agents under its heading: %s" % options)
            browser.screenshot(os.path.join(shots, "deptree-choose-agent.png"), 1280, 800)
            check_clean(browser, "agent choice")
            choose_agent(browser, AGENT_A)
            root = browser.evaluate("document.querySelector('#nodes tbody tr').id.slice(5)")
            check(root is not None and root.isdigit(), "a root row: %r" % root)

            # Opened from outside the pages (a link in a mail), a command asks first; its
            # button posts the same request.
            browser.open(server.url(
                "settings.deptree_addchild.xsi?treeid=%s&parent=%s" % (tree_id, root)))
            check(browser.texts(".message-page h1") == ["Confirm command"],
                  "a command link from outside asks first: %s"
                  % browser.texts(".message-page h1"))
            browser.screenshot(os.path.join(shots, "command-confirm.png"), 1280, 800)
            check_clean(browser, "command confirmation")
            browser.evaluate(
                "document.querySelector('#confirm-command input[type=submit]').click()")
            browser.wait_for("Page.loadEventFired")
            rows = browser.evaluate(
                "Array.from(document.querySelectorAll('#nodes tbody tr')).map(r => r.id.slice(5))")
            check(rows is not None and len(rows) == 2, "a child row below the root: %s" % rows)
            child = rows[1] if rows and len(rows) == 2 else "0"
            browser.open(server.url(
                "settings.deptree_selectagent.xsi?treeid=%s&nodeid=%s" % (tree_id, child)))
            options = browser.texts("#lstAgents option")
            check(options == ["### routers ###", AGENT_B],
                  "the tree's own agent is not offered again: %s" % options)
            choose_agent(browser, AGENT_B)

            check(browser.evaluate("location.pathname") == "/settings.deptree_edit.xsi",
                  "the choice leads back to the tree")
            names = browser.texts("#nodes tbody a.agent")
            check(len(names) == 2 and AGENT_A in names[0] and AGENT_B in names[1],
                  "A's row, then B's: %s" % names)
            lefts = browser.evaluate(
                "Array.from(document.querySelectorAll('#nodes tbody a.agent'))"
                ".map(a => a.getBoundingClientRect().left)") or []
            check(len(lefts) == 2 and lefts[1] > lefts[0],
                  "B's row is indented below A's: %s" % lefts)
            check(browser.texts("#nodes tbody .status")[:1] != [],
                  "the rows carry a status")
            browser.screenshot(os.path.join(shots, "deptree-view.png"), 1280, 800)
            check_clean(browser, "tree view")

            # Folding the root hides B's row; unfolding brings it back.
            browser.evaluate("document.querySelector('#node-%s a[href*=hidenode]').click()" % root)
            browser.wait_for("Page.loadEventFired")
            check(len(browser.texts("#nodes tbody a.agent")) == 1, "the folded root hides B")
            browser.screenshot(os.path.join(shots, "deptree-view-folded.png"), 1280, 800)
            browser.evaluate("document.querySelector('#node-%s a[href*=shownode]').click()" % root)
            browser.wait_for("Page.loadEventFired")
            check(len(browser.texts("#nodes tbody a.agent")) == 2, "unfolded again")
            check_clean(browser, "fold")

            browser.open(server.url(
                "settings.deptree_settings.xsi?treeid=%s&lasturl=%s" % (tree_id, "settings.depgroup2.xsi")))
            check(browser.evaluate("document.getElementById('txtName').value") == TREE,
                  "the properties form holds the name")
            check(browser.evaluate("document.getElementById('chkActive').checked"),
                  "the tree is active")
            browser.screenshot(os.path.join(shots, "deptree-form.png"), 1280, 800)
            check_clean(browser, "properties form")

            browser.open(server.url(
                "settings.deptree_confirmdelete_node.xsi?treeid=%s&nodeid=%s&lasturl=%s"
                % (tree_id, child, "settings.deptree_edit.xsi%3Ftreeid%3D" + tree_id)))
            check(browser.evaluate("document.getElementById('nodeid').textContent") == child,
                  "the node confirmation names the node")
            browser.screenshot(os.path.join(shots, "deptree-confirm-node.png"), 1280, 800)
            check_clean(browser, "node confirmation")
            browser.evaluate("document.getElementById('confirm').click()")
            browser.wait_for("Page.loadEventFired")
            names = browser.texts("#nodes tbody a.agent")
            check(len(names) == 1 and AGENT_A in names[0], "the child is deleted: %s" % names)

            browser.open(server.url(
                "settings.deptree_confirmdelete.xsi?treeid=%s&lasturl=settings.depgroup2.xsi"
                "&nexturl=settings.deptree_delete.xsi%%3Ftreeid%%3D%s" % (tree_id, tree_id)))
            check(browser.evaluate("document.getElementById('treename').textContent") == TREE,
                  "the tree confirmation names the tree")
            browser.screenshot(os.path.join(shots, "deptree-confirm-tree.png"), 1280, 800)
            check_clean(browser, "tree confirmation")
            browser.evaluate("document.getElementById('confirm').click()")
            browser.wait_for("Page.loadEventFired")
            check(browser.texts("#trees tbody td.name") == [], "the tree is deleted")
            check_clean(browser, "after the delete")
        stop_server(server, clean_exit=True)
    return outcome(shots)


if __name__ == "__main__":
    sys.exit(main())
