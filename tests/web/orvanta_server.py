"""Runs the real orvanta executable for the web tests: a private root folder with the
executable and its data files, init.cfg naming a free loopback port, optionally a settings.kvd
written by the settings-fixture writer from a JSON text, `orvanta -d` started and waited for
until it listens, and stopped with SIGINT at the end."""

import os
import random
import shutil
import signal
import socket
import subprocess
import tempfile
import time


def free_port():
    """A loopback port nothing holds, taken below the kernel's ephemeral range: a port from that
    range can be handed to another test's connection or port-0 bind between this look and the
    server's own bind (seen in CI as a server that never listened)."""
    try:
        with open("/proc/sys/net/ipv4/ip_local_port_range") as f:
            low = int(f.read().split()[0])
    except (OSError, ValueError, IndexError):
        low = 32768
    for _ in range(500):
        port = random.randint(min(10000, low - 1), low - 1)
        with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
            try:
                s.bind(("127.0.0.1", port))
            except OSError:
                continue
            return port
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def held_closed_port():
    """A loopback port that refuses connections for as long as the returned socket stays open:
    bound and not listening, so no other test can start a server on it meanwhile."""
    for _ in range(500):
        port = free_port()
        s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        try:
            s.bind(("127.0.0.1", port))
        except OSError:
            s.close()
            continue
        return port, s
    raise RuntimeError("no loopback port could be held")


class OrvantaServer:
    def __init__(self, bin_dir, fixture=None, fixture_writer=None, init_lines=""):
        """fixture: a JSON text for fixture_writer (the built settings_fixture program), run in
        the root folder before the server starts; the quick-login keys it prints are kept in
        self.keys by operator name."""
        self.bin_dir = bin_dir
        self.fixture = fixture
        self.fixture_writer = fixture_writer
        self.init_lines = init_lines  # more init.cfg lines ("name=value\n" each)
        self.keys = {}
        self.root = tempfile.mkdtemp(prefix="ov_webtest_")
        self.port = free_port()
        self.process = None
        self.exit_code = None

    def __enter__(self):
        for name in ("orvanta", "www.dat", "resource.lng", "font.kfv"):
            shutil.copy2(os.path.join(self.bin_dir, name), os.path.join(self.root, name))
        init = os.path.join(self.bin_dir, "init.cfg")
        text = open(init).read() if os.path.exists(init) else ""
        with open(os.path.join(self.root, "init.cfg"), "w") as f:
            f.write(text + "\nwebserver_port=%d\n" % self.port + self.init_lines)
        os.chmod(os.path.join(self.root, "init.cfg"), 0o600)
        if self.fixture is not None:
            result = subprocess.run([self.fixture_writer], input=self.fixture.encode(),
                                    cwd=self.root, capture_output=True, timeout=120)
            if result.returncode != 0:
                raise RuntimeError("settings fixture failed: " + result.stderr.decode())
            for line in result.stdout.decode().splitlines():
                word, _, rest = line.partition(" ")
                if word == "key":
                    name, _, key = rest.partition(" ")
                    self.keys[name] = key
        env = dict(os.environ)
        env.pop("NOTIFY_SOCKET", None)
        self.output = open(os.path.join(self.root, "console.txt"), "w")
        self.process = subprocess.Popen([os.path.join(self.root, "orvanta"), "-d"], cwd=self.root,
                                        stdout=self.output, stderr=subprocess.STDOUT, env=env)
        deadline = time.time() + 30
        while time.time() < deadline:
            if self.process.poll() is not None:
                raise RuntimeError("orvanta -d ended at start:\n" + self.console())
            try:
                with socket.create_connection(("127.0.0.1", self.port), timeout=1):
                    return self
            except OSError:
                time.sleep(0.1)
        self.stop()
        raise RuntimeError("orvanta -d does not listen on port %d:\n%s" % (self.port, self.console()))

    def url(self, path=""):
        return "http://127.0.0.1:%d/%s" % (self.port, path)

    def console(self):
        try:
            return open(os.path.join(self.root, "console.txt")).read()
        except OSError:
            return ""

    def system_log(self):
        try:
            return open(os.path.join(self.root, "logs", "systemlog.xml"), encoding="utf-8",
                        errors="replace").read()
        except OSError:
            return ""

    def stop(self):
        if self.process is not None and self.exit_code is None:
            self.process.send_signal(signal.SIGINT)
            try:
                self.exit_code = self.process.wait(timeout=30)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.exit_code = self.process.wait()
        self.output.close()
        return self.exit_code

    def __exit__(self, *exc):
        self.stop()
        shutil.rmtree(self.root, ignore_errors=True)
        return False
