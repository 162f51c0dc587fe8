#!/usr/bin/env python3
"""End to end: `orvanta -d` in a private root folder; curl logs in as the default
administrator and stores the program settings form, which switches the listeners and the log
targets at once. A socat UDP receiver stands in for the syslog host: the store that turns on
syslog logging and the XML command port puts "Started XML server on port N" into its file, and
socat connects to that port; unchecking closes it. The syslog receiver holds its UDP port while
on and lets it go within 10 s when unchecked. A second server, without a stored key, keeps the
XML port closed with "Can not start XML server, no valid message key", and listeners switched
on with empty port fields stay off with both "invalid port 0" lines in logs/systemlog.xml.
A third one, with a socat pseudo-terminal mapped as COM3, offers COM3, writes its log into
table `log` of odbclog.db once the ODBC log is on, leaves that log off (with the driver's
reason in the system log) for a data source that does not exist while storing the rest, and
leaves the event log off, silently, when its application log cannot be written.

Usage: program_settings_end_to_end.py <folder of the built orvanta and its data files>"""

import os
import re
import socket
import sqlite3
import subprocess
import sys
import tempfile
import time

from orvanta_server import OrvantaServer, free_port
from web_checks import check, curl, failures

ADMIN = "Admin"
PASSWORD = "Bexlo"  # init.cfg admin_password, at its default
KEY = "123456789012"


def log_in(server):
    status, headers, _ = curl("--data-urlencode", "txtUsername=" + ADMIN,
                              "--data-urlencode", "txtPassword=" + PASSWORD,
                              server.url("login.xsi"))
    check(status == "HTTP/1.1 302 Moved", "login status " + status)
    match = re.match(r"sessionid=([A-Za-z0-9]+);", headers.get("set-cookie", ""))
    return "Cookie: sessionid=" + (match.group(1) if match else "none")


def store(server, cookie, form):
    status, headers, body = curl("-H", cookie, "--data", form,
                                 server.url("settings.tavrix_store.xsi"))
    return status, headers.get("location"), body


def wait_for(condition, seconds):
    deadline = time.time() + seconds
    while time.time() < deadline:
        if condition():
            return True
        time.sleep(0.1)
    return condition()


def accepts(port):
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=1):
            return True
    except OSError:
        return False


def socat_connects(port):
    result = subprocess.run(["socat", "-u", "OPEN:/dev/null", "TCP:127.0.0.1:%d" % port],
                            capture_output=True, timeout=20)
    return result.returncode == 0


def udp_free(port):
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    try:
        sock.bind(("0.0.0.0", port))
        return True
    except OSError:
        return False
    finally:
        sock.close()


def free_udp_port():
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.bind(("127.0.0.1", 0))
    port = sock.getsockname()[1]
    sock.close()
    return port


def file_text(path):
    try:
        return open(path, encoding="utf-8", errors="replace").read()
    except OSError:
        return ""


def main():
    folder = tempfile.mkdtemp(prefix="ov_syslogrecv_")
    received = os.path.join(folder, "received.txt")
    receiver_port = free_udp_port()
    receiver = subprocess.Popen(["socat", "-u", "UDP-RECV:%d" % receiver_port,
                                 "OPEN:%s,creat,append" % received])
    try:
        with OrvantaServer(sys.argv[1]) as server:
            cookie = log_in(server)
            xml_port = free_port()
            status, location, _ = store(
                server, cookie,
                "lstRefresh=20&chkSysLog=on&txtSyslogDest=127.0.0.1&txtSyslogPort=%d"
                "&chkXMLServer=on&txtXMLServerPort=%d&txtXMLServerKey=%s"
                % (receiver_port, xml_port, KEY))
            check(status == "HTTP/1.1 302 Moved" and location == "index.xsi",
                  "the store goes home: %s %r" % (status, location))
            started = "Started XML server on port %d" % xml_port
            check(wait_for(lambda: started in file_text(received), 20),
                  "the syslog receiver got %r: %r" % (started, file_text(received)))
            check(socat_connects(xml_port), "socat connects to the XML port")
            check(KEY not in file_text(received), "the key is never logged")

            store(server, cookie, "lstRefresh=20&chkSysLog=on")
            check(wait_for(lambda: not accepts(xml_port), 10), "unchecking closes the XML port")

            syslog_port = free_udp_port()
            store(server, cookie, "lstRefresh=20&chkSyslogServer=on&txtSyslogServerPort=%d"
                  % syslog_port)
            check(wait_for(lambda: not udp_free(syslog_port), 10),
                  "the syslog server holds its port while on")
            store(server, cookie, "lstRefresh=20")
            check(wait_for(lambda: udp_free(syslog_port), 10),
                  "the port is free within 10 s after unchecking")
            check(server.stop() == 0, "orvanta -d stops with 0 after SIGINT")
            if failures:
                print("--- console\n" + server.console())
                print("--- system log\n" + server.system_log())

        with OrvantaServer(sys.argv[1]) as server:
            cookie = log_in(server)
            xml_port = free_port()
            store(server, cookie, "lstRefresh=20&chkXMLServer=on&txtXMLServerPort=%d" % xml_port)
            check(not accepts(xml_port), "without a key the XML port stays closed")
            _, _, page = curl("-H", cookie, server.url("settings.tavrix.xsi"))
            check(re.search(r'id="chkXMLServer"[^>]*checked', page) is None,
                  "without a key the XML switch shows off")

            # A listener switched on without a port is refused on the form, not stored.
            status, location, page = store(
                server, cookie, "lstRefresh=20&chkXMLServer=on&txtXMLServerPort="
                "&chkSyslogServer=on&txtSyslogServerPort=")
            check(location is None and "Invalid syslog server port entered" in page,
                  "an empty port is refused with its message: %s %r" % (status, location))
            _, _, page = curl("-H", cookie, server.url("settings.tavrix.xsi"))
            for box in ("chkXMLServer", "chkSyslogServer"):
                check(re.search(r'id="%s"[^>]*checked' % box, page) is None,
                      box + " shows off after an empty port")
            check(server.stop() == 0, "orvanta -d stops with 0 after SIGINT")
            log = server.system_log()
            check("Can not start XML server, no valid message key" in log,
                  "logs/systemlog.xml has the missing key's line")
            for line in ("Can not start XML server, invalid port 0",
                         "Can not start syslog server, invalid port 0"):
                check(line not in log, "logs/systemlog.xml has no " + repr(line))
            if failures:
                print("--- console\n" + server.console())
                print("--- system log\n" + log)

        # A pseudo-terminal pair: one end mapped as COM3.
        pty = os.path.join(folder, "com3")
        pair = subprocess.Popen(["socat", "PTY,link=%s,raw,echo=0" % pty,
                                 "PTY,link=%s,raw,echo=0" % os.path.join(folder, "peer")])
        try:
            check(wait_for(lambda: os.path.exists(pty), 10), "socat made the pty pair")
            with OrvantaServer(sys.argv[1], init_lines="com3=%s\n" % pty) as server:
                cookie = log_in(server)
                _, _, page = curl("-H", cookie, server.url("settings.tavrix.xsi"))
                check('<option value="COM3"' in page, "COM3 is offered")

                status, location, _ = store(server, cookie,
                                            "lstRefresh=20&chkODBCLog=on&txtODBCDSN=Default")
                check(location == "index.xsi", "the ODBC store goes home: %s" % status)
                _, _, page = curl("-H", cookie, server.url("settings.tavrix.xsi"))
                check(re.search(r'id="chkODBCLog"[^>]*checked', page) is not None,
                      "the ODBC log is on")
                database = os.path.join(server.root, "odbclog.db")

                def rows():
                    try:
                        with sqlite3.connect(database) as db:
                            return str(db.execute("SELECT count(*) FROM log").fetchone()[0])
                    except sqlite3.Error as e:
                        return str(e)
                # Without a key the XML port logs why it stays closed: a line for the table.
                store(server, cookie, "lstRefresh=20&chkODBCLog=on&txtODBCDSN=Default"
                      "&chkXMLServer=on&txtXMLServerPort=%d" % free_port())
                check(wait_for(lambda: rows().isdigit() and int(rows()) > 0, 10),
                      "odbclog.db has table log with new lines: %r" % rows())

                store(server, cookie, "lstRefresh=20")
                status, location, _ = store(
                    server, cookie, "lstRefresh=20&chkODBCLog=on&txtODBCDSN=Missing"
                    "&txtTestInterval=77")
                check(location == "index.xsi", "a broken DSN still stores: %s" % status)
                _, _, page = curl("-H", cookie, server.url("settings.tavrix.xsi"))
                check(re.search(r'id="chkODBCLog"[^>]*checked', page) is None,
                      "a broken DSN leaves the ODBC log off")
                check('id="txtTestInterval" name="txtTestInterval" maxlength="10" value="77"'
                      in page, "the rest of the form is stored")

                os.makedirs(os.path.join(server.root, "eventlog", "Application.evt"),
                            exist_ok=True)
                store(server, cookie, "lstRefresh=20&chkWinEventLog=on")
                _, _, page = curl("-H", cookie, server.url("settings.tavrix.xsi"))
                check(re.search(r'id="chkWinEventLog"[^>]*checked', page) is None,
                      "an unwritable event store leaves the event log off")
                check(server.stop() == 0, "orvanta -d stops with 0 after SIGINT")
                log = server.system_log()
                check("Error while initializing ODBC logging. " in log,
                      "logs/systemlog.xml has the ODBC failure")
                check("eventlog" not in log.lower(), "the event log's failure is silent")
                if failures:
                    print("--- console\n" + server.console())
                    print("--- system log\n" + log)
        finally:
            pair.terminate()
            pair.wait(timeout=10)
    finally:
        receiver.terminate()
        receiver.wait(timeout=10)
    if failures:
        return 1
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
