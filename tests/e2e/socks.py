"""SOCKS5 proxies for the end-to-end tests, all on loopback.

Danted runs Debian's dante-server with a configuration written for the
test: no login or the system users' passwords, and optionally a rule that
refuses one destination port. The test user for the login case is made by
ProxyUser, which needs root; without it that case skips.

HostileProxy is ours, for the replies a real proxy never sends: each
connection reads the greeting and whatever else the script asks for and
answers with the bytes the script gives.
"""
import os
import shutil
import socket
import subprocess
import tempfile
import time
import unittest

from e2e import RawServer, unused_port

DANTED = shutil.which("danted") or ("/usr/sbin/danted" if os.path.exists("/usr/sbin/danted") else None)


def require_danted(test):
    if DANTED is None:
        test.skipTest("danted is not installed (Debian's dante-server; scripts/ensure-deps test installs it)")


class Danted:
    """One danted process on 127.0.0.1, stopped by stop()."""

    def __init__(self, login=False, block_port=None):
        self.directory = tempfile.mkdtemp(prefix="vorn-danted-")
        self.port = unused_port()
        self.log = os.path.join(self.directory, "danted.log")
        rules = []
        if block_port is not None:
            rules.append(f"socks block {{ from: 0.0.0.0/0 to: 127.0.0.1/32 port = {block_port} "
                         "log: connect error }")
        rules.append("socks pass { from: 127.0.0.0/8 to: 0.0.0.0/0 log: connect error }")
        lines = [
            f"logoutput: {self.log}",
            f"internal: 127.0.0.1 port = {self.port}",
            "external: 127.0.0.1",
            f"socksmethod: {'username' if login else 'none'}",
            "clientmethod: none",
            # As root danted needs to know whom to become; as anyone else it
            # stays who it is.
            *(["user.privileged: root", "user.unprivileged: nobody"] if os.geteuid() == 0 else []),
            "client pass { from: 127.0.0.0/8 to: 0.0.0.0/0 }",
            *rules,
        ]
        self.config = os.path.join(self.directory, "danted.conf")
        with open(self.config, "w") as f:
            f.write("\n".join(lines) + "\n")
        self.proc = None

    def start(self):
        # One process (-N 1) in the foreground, its pid file in our directory.
        self.proc = subprocess.Popen([DANTED, "-f", self.config, "-p", os.path.join(self.directory, "danted.pid"),
                                      "-N", "1"], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            if self.proc.poll() is not None:
                raise RuntimeError("danted exited at once:\n" + self.log_text())
            try:
                socket.create_connection(("127.0.0.1", self.port), timeout=0.5).close()
                return self
            except OSError:
                time.sleep(0.05)
        raise RuntimeError("danted did not start listening within 10 s:\n" + self.log_text())

    def url(self, user=None, password=None):
        login = f"{user}:{password}@" if user else ""
        return f"socks5://{login}127.0.0.1:{self.port}"

    def log_text(self):
        try:
            with open(self.log) as f:
                return f.read()
        except OSError:
            return ""

    def stop(self):
        if self.proc and self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait(5)
        shutil.rmtree(self.directory, ignore_errors=True)


class ProxyUser:
    """A system user for danted's username method, removed by remove()."""

    def __init__(self, test):
        if os.geteuid() != 0:
            test.skipTest("danted checks logins against the system's users; making one needs root")
        for tool in ("useradd", "chpasswd", "userdel"):
            if shutil.which(tool) is None:
                test.skipTest(f"{tool} is not available to make the proxy's test user")
        self.name = f"vornpx{os.getpid() % 100000}"
        self.password = "Pa55-" + os.urandom(6).hex()
        subprocess.run(["userdel", self.name], capture_output=True, timeout=30)
        subprocess.run(["useradd", "-M", "-N", "-s", "/usr/sbin/nologin", self.name], check=True,
                       capture_output=True, timeout=30)
        subprocess.run(["chpasswd"], input=f"{self.name}:{self.password}\n".encode(), check=True,
                       capture_output=True, timeout=30)

    def remove(self):
        subprocess.run(["userdel", self.name], capture_output=True, timeout=30)


class HostileProxy(RawServer):
    """A proxy that answers the greeting with `reply` (bytes), or runs
    script(sock) after reading the greeting when reply is callable."""

    def __init__(self, reply):
        def run(server, sock):
            sock.recv(16)  # the greeting: 05 01 00, or 05 02 00 02
            if callable(reply):
                reply(sock)
            elif reply is not None:
                sock.sendall(reply)
            # Keep the connection until the miner closes it.
            sock.settimeout(10)
            while sock.recv(4096):
                pass

        super().__init__(run)

    def url(self):
        return f"socks5://127.0.0.1:{self.port}"


class ProxyCase(unittest.TestCase):
    """Mixin: proxies stopped at the end of the test."""

    def setUp(self):
        super().setUp()
        self._proxies = []

    def tearDown(self):
        for p in self._proxies:
            p.stop()
        super().tearDown()

    def danted(self, **config):
        require_danted(self)
        d = Danted(**config)
        self._proxies.append(d)
        return d.start()

    def hostile(self, reply):
        p = HostileProxy(reply)
        self._proxies.append(p)
        return p
