#!/usr/bin/env python3
"""Load run by hand: the web server of `orvanta -d` under three hostile clients on loopback.

    bench/web_hostile_clients.py <folder of the built orvanta and its data files>

Starts `orvanta -d` in a private root folder (tests/web/orvanta_server.py) and runs, one after
the other:
  logins    300 login posts with 1 MB names and a wrong password
  forms     200 posts of 1.1 MB bodies of "a=&a=&..." to a page that does not exist, 50 at once
  slots     256 connections from 127.0.0.1 that pipeline requests and never read
For each it prints the process's memory before and at its peak (VmHWM, reset before each
phase where the kernel allows it, else sampled), the growth of the logs folder, and whether a
fresh client (GET / from 127.0.0.2) was answered within 1 s all through the phase. Every
phase is bounded in time; the run ends in about a minute."""

import os
import socket
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
from orvanta_server import OrvantaServer  # noqa: E402

MB = 1024 * 1024


def status_kb(pid, field):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    return 0


def logs_size(root):
    total = 0
    for folder, _, files in os.walk(os.path.join(root, "logs")):
        for name in files:
            try:
                total += os.path.getsize(os.path.join(folder, name))
            except OSError:
                pass
    return total


def raw_request(port, data, read=True, source="127.0.0.1", timeout=10):
    """Sends `data`; returns the status line ("" when none came)."""
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=timeout,
                                      source_address=(source, 0)) as s:
            try:
                s.sendall(data)
            except OSError:
                pass  # refused early: the answer may still be there
            if not read:
                return ""
            reply = s.recv(4096)
            return reply.split(b"\r\n", 1)[0].decode(errors="replace")
    except OSError:
        return ""


class Probe:
    """GET / from another address every 200 ms; notes the slowest answer and any miss."""

    def __init__(self, port):
        self.port = port
        self.stop = threading.Event()
        self.slowest = 0.0
        self.misses = 0
        self.answers = 0
        self.thread = threading.Thread(target=self.run)

    def run(self):
        while not self.stop.is_set():
            start = time.time()
            line = raw_request(self.port, b"GET / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n",
                               source="127.0.0.2", timeout=1)
            took = time.time() - start
            if line.startswith("HTTP/1.1 200"):
                self.answers += 1
                self.slowest = max(self.slowest, took)
            else:
                self.misses += 1
            self.stop.wait(0.2)

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.stop.set()
        self.thread.join()


class Sampler:
    """Samples VmRSS every 20 ms (VmHWM cannot be reset for another process everywhere)."""

    def __init__(self, pid):
        self.pid = pid
        self.peak = 0
        self.stop = threading.Event()
        self.thread = threading.Thread(target=self.run)

    def run(self):
        while not self.stop.is_set():
            self.peak = max(self.peak, status_kb(self.pid, "VmRSS"))
            self.stop.wait(0.02)

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.stop.set()
        self.thread.join()


def run_phase(server, name, work):
    pid = server.process.pid
    before_rss = status_kb(pid, "VmRSS")
    before_logs = logs_size(server.root)
    start = time.time()
    with Sampler(pid) as sampler, Probe(server.port) as probe:
        detail = work(server.port)
        time.sleep(1.5)  # the log is written in batches
    took = time.time() - start
    print("%-7s %6.1f s  memory %7.1f MB -> peak %7.1f MB (+%.1f)  log +%.2f MB  "
          "fresh client: %d answers, %d misses, slowest %.2f s  %s" %
          (name, took, before_rss / 1024, sampler.peak / 1024, (sampler.peak - before_rss) / 1024,
           (logs_size(server.root) - before_logs) / MB, probe.answers, probe.misses,
           probe.slowest, detail))
    sys.stdout.flush()


def in_parallel(count, workers, job):
    results = []
    lock = threading.Lock()
    index = iter(range(count))

    def worker():
        while True:
            with lock:
                i = next(index, None)
            if i is None:
                return
            r = job(i)
            with lock:
                results.append(r)

    threads = [threading.Thread(target=worker) for _ in range(workers)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    return results


def long_logins(port):
    body = b"txtUsername=" + b"n" * MB + b"&txtPassword=wrong"
    head = b"POST /login.xsi HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded\r\n"
    data = head + b"Content-Length: %d\r\n\r\n" % len(body) + body
    statuses = in_parallel(300, 10, lambda i: raw_request(port, data))
    return summary(statuses)


def big_forms(port):
    body = b"a=&" * (int(1.1 * MB) // 3)
    head = b"POST /nothing.here.xsi HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded\r\n"
    data = head + b"Content-Length: %d\r\n\r\n" % len(body) + body
    statuses = in_parallel(200, 50, lambda i: raw_request(port, data))
    return summary(statuses)


def held_slots(port):
    held = []
    refused = 0
    for _ in range(256):
        try:
            s = socket.create_connection(("127.0.0.1", port), timeout=2)
            s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
            s.setblocking(False)
            try:
                s.send(b"GET / HTTP/1.1\r\nHost: x\r\n\r\n" * 200)
            except OSError:
                pass
            held.append(s)
        except OSError:
            refused += 1
    time.sleep(3)
    second = raw_request(port, b"GET / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n",
                         source="127.0.0.3", timeout=2)
    for s in held:
        s.close()
    return "connections made %d, refused %d; a second address got %r" % (
        len(held), refused, second)


def summary(statuses):
    counts = {}
    for s in statuses:
        counts[s or "(no answer)"] = counts.get(s or "(no answer)", 0) + 1
    return ", ".join("%s x%d" % (k, v) for k, v in sorted(counts.items()))


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    with OrvantaServer(sys.argv[1]) as server:
        time.sleep(2)
        run_phase(server, "logins", long_logins)
        run_phase(server, "forms", big_forms)
        run_phase(server, "slots", held_slots)


if __name__ == "__main__":
    main()
