#!/usr/bin/python3
"""A crawl from the home page as the administrator, in headless Chromium (the shared Browser)
against `orvanta -d` on a settings fixture with networks, hosts, agents of several kinds (all
with no alarm action list), action lists, a dependency tree and a report with a graph, an input
and a comment made through their pages. It
follows every link of this server from the menus on, opens each page it reaches (a few of each
address shape) and asks every link once: none may answer 404 or 400, and the crawl must reach
every built page of the object, network, agent and settings modules (BUILT). Links that change
something (delete, store, activate ...) are not opened in the browser but asked at the end, the
deletes last and the inner records first, so that none finds its record gone by another.
The tip of the day is followed too: a tip whose page is not served yet shows without its link.

Usage: menu_crawl_browser.py <folder of the built orvanta> <the built settings_fixture>"""

import json
import sys
import urllib.error
import urllib.parse
import urllib.request

from browser import Browser
from deptree_browser import choose_agent, fill_tree_form
from schedule_browser import click, fill
from login_browser import submit_login
from login_end_to_end import ADMIN, PASSWORD
from orvanta_server import OrvantaServer
from web_checks import check, document_status, failures

FIXTURE = {
    "networks": [{"name": "lan"}, {"name": "dmz"}],
    "hosts": [{"name": "web1", "address": "127.0.0.1", "network": "lan",
               "agents": [{"kind": "TSMTPPlugin", "name": "smtp", "active": False},
                          {"kind": "THTTPPlugin", "name": "http", "active": False},
                          {"kind": "TPingPlugin", "name": "ping", "active": False}]},
              {"name": "db1", "address": "127.0.0.1", "network": "dmz",
               "agents": [{"kind": "TDiskSizePlugin", "name": "disk", "active": False},
                          {"kind": "TTCPPortScanPlugin", "name": "ports", "active": False}]},
              {"name": "spare", "address": "127.0.0.2", "network": "dmz", "active": False,
               "agents": []}],
    "actionlists": [{"name": "mail", "default": True, "actions": [{"type": 0}]},
                    {"name": "pager", "actions": [{"type": 0}]}],
}

# The built pages of the five modules a crawl from the home page must reach (the task lists
# are not: the administrator it logs in as has no task-list right). Not among them:
# the alarm acknowledgement (only an agent in alarm links it), the dependency made from a
# host (a form's button) and the tree's child node (a link that adds one).
BUILT = [
    "index.xsi", "index.logsearch.xsi",
    "network.list.xsi", "network.byagent.xsi", "network.noc.xsi", "network.info.xsi",
    "network.new.xsi", "network.edit.xsi", "network.confirmremove.xsi",
    "object.list.xsi", "object.info.xsi", "object.new.xsi", "object.edit.xsi",
    "object.noc.xsi", "object.import.xsi",
    "object.confirmremove.xsi", "agent.confirmremove.xsi", "object.autoscan_first.xsi",
    "agent.autoscan_first.xsi",
    "agent.list.xsi", "agent.info.xsi", "agent.typelist.xsi", "agent.minilist.xsi",
    "agent.uptimelist.xsi", "agent.new.xsi", "agent.edit.xsi", "object.enum1.xsi",
    "settings.tavrix.xsi", "settings.actionlist.xsi", "settings.actionlist_new.xsi",
    "settings.actionlist_edit.xsi", "settings.actionlist_settings.xsi",
    "settings.actionlist_edittask.xsi",
    "settings.actionlistconfirmremove.xsi", "settings.newaction1.xsi",
    "settings.depgroup2.xsi", "settings.deptree_new.xsi", "settings.deptree_edit.xsi",
    "settings.deptree_settings.xsi", "settings.deptree_confirmdelete.xsi",
    "settings.deptree_confirmdelete_node.xsi", "settings.deptree_selectagent.xsi",
    "operator.list.xsi", "operator.new.xsi", "operator.edit.xsi", "operator.mysettings.xsi",
    "user.home.xsi", "group.list.xsi", "group.new.xsi", "group.edit.xsi",
    "report.list.xsi", "report.prop.xsi", "report.template_prop.xsi", "report.template_info.xsi",
    "report.extract.xsi",
    "report.report_info.xsi", "report.graphinfo.xsi", "report.graphprop.xsi",
    "report.graph_inputprop.xsi", "report.comment_prop.xsi", "report.image_prop.xsi",
    "report.item_confirmremove.xsi",
    "settings.schedule_list.xsi", "settings.schedule_new.xsi", "settings.schedule_prop.xsi",
    "settings.schedule_edit.xsi", "settings.schedule_confirmremove.xsi",
    "settings.schedule_addblock.xsi", "settings.schedule_editblock.xsi",
    "settings.schedule_addrule.xsi", "settings.schedule_editrule.xsi",
    "settings.maint_new.xsi", "settings.maint_edit.xsi", "settings.maint_confirmremove.xsi",
    "settings.schedule_newevent.xsi", "settings.schedule_editevent.xsi",
    "settings.schedule_confirmremoveevent.xsi",
    "settings.globalchange.xsi",
    "settings.admin.xsi",
    "settings.debug.xsi", "settings.search.xsi", "settings.versioncheck.xsi",
    "settings.about.xsi", "settings.credits.xsi", "settings.logsearch.xsi",
]

# Command words whose link changes something: asked once at the end, never opened twice.
ACTING = {"delete", "activate", "testnow", "ack", "cancelautoscan", "autoscan_start",
          "doimport", "addagents", "create_dependency", "store", "tavrix_store",
          "actionlist_store", "storeaction", "actionlist_makedefault", "deptree_store",
          "deptree_setagent", "wizard_close", "debugcmd", "admin_shutdown", "adminform",
          "deletetask", "deletelist", "deptree_delete", "deptree_deletenode", "deptree_addchild",
          "deptree_addnode", "mysettings_store", "report_copy", "delete_report",
          "template_delete", "viewinit", "cancelreport", "schedule_copy", "schedule_delete",
          "schedule_deleteblock", "schedule_moveblock", "schedule_deleterule", "maint_delete",
          "schedule_deleteevent", "globalchange_del", "graph_store", "graph_inputstore",
          "comment_store", "image_store", "graph_move", "input_move", "item_delete",
          "graph_deleteinput"}
# Deletes by rank: inner records before the records that hold them.
DELETE_RANK = {"agent.delete.xsi": 0, "settings.deptree_deletenode.xsi": 0,
               "settings.deletetask.xsi": 0, "object.delete.xsi": 1,
               "settings.deptree_delete.xsi": 1, "settings.deletelist.xsi": 1,
               "network.delete.xsi": 2, "operator.delete.xsi": 1, "group.delete.xsi": 1,
               "report.delete_report.xsi": 0, "report.template_delete.xsi": 1,
               "settings.schedule_deleterule.xsi": 0, "settings.schedule_deleteblock.xsi": 1,
               "settings.schedule_delete.xsi": 2, "settings.maint_delete.xsi": 0,
               "settings.schedule_deleteevent.xsi": 0, "report.graph_deleteinput.xsi": 0,
               "report.item_delete.xsi": 0}
# Addresses of one shape (page and parameter names) opened in the browser; the rest are only
# asked for their status.
VISITS_PER_SHAPE = 1
MAX_PAGES = 400


def path_of(url):
    return urllib.parse.urlsplit(url).path.lstrip("/")


def command_of(path):
    parts = path.split(".")
    return parts[1] if len(parts) >= 3 else ""


def shape_of(url):
    parts = urllib.parse.urlsplit(url)
    return parts.path + "?" + ",".join(sorted(urllib.parse.parse_qs(parts.query).keys()))


def identity_of(url):
    """The address without where it leads back to: one delete per record."""
    parts = urllib.parse.urlsplit(url)
    query = [(k, v) for k, v in urllib.parse.parse_qsl(parts.query) if k not in ("lasturl",
                                                                               "nexturl")]
    return parts.path + "?" + urllib.parse.urlencode(sorted(query))


class Asker:
    """Asks a link of the server with the browser's session, following redirects."""

    def __init__(self, browser, base):
        cookies = browser.call("Network.getCookies", urls=[base])["cookies"]
        self.cookie = "; ".join("%s=%s" % (c["name"], c["value"]) for c in cookies)

    def status(self, url, referer):
        request = urllib.request.Request(url, headers={"Cookie": self.cookie, "Referer": referer})
        try:
            with urllib.request.urlopen(request, timeout=15) as response:
                response.read()
                return response.status
        except urllib.error.HTTPError as error:
            return error.code


def make_tree(browser, server):
    """A dependency tree with a root and a child, through its pages."""
    browser.open(server.url("settings.deptree_new.xsi?lasturl=settings.depgroup2.xsi"))
    fill_tree_form(browser, "core", "60")
    tree_id = browser.evaluate(
        "new URL(document.querySelector('#trees td.name a').href).searchParams.get('treeid')")
    browser.open(server.url("settings.deptree_selectagent.xsi?treeid=%s&nodeid=0" % tree_id))
    choose_agent(browser, "smtp")
    root = browser.evaluate("document.querySelector('#nodes tbody tr').id.slice(5)")
    browser.open(server.url("settings.deptree_addchild.xsi?treeid=%s&parent=%s" % (tree_id, root)))
    child = browser.evaluate(
        "Array.from(document.querySelectorAll('#nodes tbody tr')).map(r => r.id.slice(5))[1]")
    browser.open(server.url("settings.deptree_selectagent.xsi?treeid=%s&nodeid=%s"
                            % (tree_id, child)))
    choose_agent(browser, "http")


def make_schedule(browser, server):
    """A schedule with a block and a rule, a maintenance window and a scheduled event, through
    their pages."""
    browser.open(server.url("settings.schedule_new.xsi"))
    fill(browser, {"txtName": "night", "txtActiveStart1": "2030-01-07"})
    click(browser, "#schedules td.name a")
    click(browser, "a[href^='settings.schedule_addblock.xsi']")
    fill(browser, {"txtBlockLength": "7"})
    click(browser, "a[href^='settings.schedule_addrule.xsi']")
    fill(browser, {"txtTimeFrom": "", "txtTimeTo": ""})
    browser.open(server.url("settings.maint_new.xsi"))
    fill(browser, {"txtMainTime": "22:00", "txtDowntimeH": "1", "txtMainDate": "2030-02-01"})
    browser.open(server.url("settings.schedule_eventproperties.xsi?lstEventType=execwin"))
    fill(browser, {"txtProgram": "backup", "txtEventDate": "2030-03-01", "txtEventTime": "10:00"})


def make_report(browser, server):
    """A report with a graph of one input and a comment, through their pages."""
    browser.open(server.url("report.prop.xsi?lasturl=report.list.xsi"))
    fill(browser, {"txtReportName": "weekly"})
    click(browser, "#reports td.name a")
    click(browser, "#add-graph")
    fill(browser, {})
    click(browser, "#add-comment")
    fill(browser, {"txtComment": "checked hourly"})
    click(browser, "#items td.name a")
    click(browser, "#add-input")
    browser.evaluate("(() => { const s = document.getElementById('lstType');"
                     " s.value = Array.from(s.options).map(o => o.value)"
                     ".find(v => !v.startsWith('0:')); })()")
    fill(browser, {})


def main():
    with OrvantaServer(sys.argv[1], json.dumps(FIXTURE), sys.argv[2]) as server:
        base = server.url()
        browser = Browser()
        try:
            browser.open(base)
            submit_login(browser, ADMIN, PASSWORD)
            make_tree(browser, server)
            make_schedule(browser, server)
            make_report(browser, server)
            browser.collect()
            asker = Asker(browser, base)

            queue = [server.url("index.xsi")]
            queued = set(queue)
            shapes = {}
            reached = set()
            asked = {}  # link -> (status, the page it was found on)
            acting = {}  # identity -> (link, page)
            pages = 0
            while queue and pages < MAX_PAGES:
                url = queue.pop(0)
                pages += 1
                browser.call("Page.navigate", url=url)
                browser.wait_for("Page.loadEventFired")
                status = document_status(browser.collect())
                here = browser.evaluate("location.href") or url
                check(status not in (400, 404), "%s answers %s" % (url, status))
                reached.add(path_of(here))
                links = browser.evaluate(
                    "Array.from(document.querySelectorAll('a[href]')).map(a => a.href)") or []
                for link in links:
                    link = link.split("#")[0]
                    if not link.startswith(base) or link in asked or not link[len(base):]:
                        continue
                    path = path_of(link)
                    if path == "logout.xsi" or command_of(path) in ACTING:
                        acting.setdefault(identity_of(link), (link, here))
                        asked[link] = (None, here)
                        continue
                    asked[link] = (asker.status(link, here), here)
                    if not path.endswith(".xsi") or link in queued:
                        continue
                    shape = shape_of(link)
                    if shapes.get(shape, 0) >= VISITS_PER_SHAPE:
                        continue
                    shapes[shape] = shapes.get(shape, 0) + 1
                    queued.add(link)
                    queue.append(link)

            # An agent without an alarm action list says so, and links no list 0.
            agent = next((link for link in asked if path_of(link) == "agent.info.xsi"), None)
            check(agent is not None, "the crawl meets an agent page")
            if agent:
                browser.open(agent)
                row = browser.evaluate(
                    "Array.from(document.querySelectorAll('th')).find(t => t.innerText.trim()"
                    " == 'Alarm action list').nextElementSibling.innerText.trim()")
                check(row == "None", "the agent's alarm action list reads %r" % row)

            # The acting links: the changes first, then the deletes from the inside out; the
            # log-out last of all.
            def order(item):
                link = item[1][0]
                path = path_of(link)
                if path == "logout.xsi":
                    return (9, link)
                return (DELETE_RANK.get(path, -1) + 1, link)

            for _, (link, page) in sorted(acting.items(), key=order):
                asked[link] = (asker.status(link, page), page)
        finally:
            browser.close()
        server.stop()

    broken = sorted((link, status, page) for link, (status, page) in asked.items()
                    if status in (400, 404))
    for link, status, page in broken:
        check(False, "%s (on %s) answers %d" % (link, page, status))
    missing = [page for page in BUILT if page not in reached]
    check(not missing, "pages the crawl does not reach: %s" % missing)
    print("crawled %d pages, asked %d links, %d acting" % (pages, len(asked), len(acting)))
    print("reached: %s" % " ".join(sorted(reached)))
    if failures:
        sys.exit(1)
    print("menu crawl: all checks passed")


if __name__ == "__main__":
    main()
