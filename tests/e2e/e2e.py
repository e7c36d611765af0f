"""End-to-end harness: the real miner binary against our own test pool.

Miner runs the binary ($VORNMINER) with pipes on all three streams and
collects its standard error lines in a background thread, so a test can wait
for a line with a timeout. Every process is killed when its test ends.

A Windows binary (a name ending in .exe) ends its lines with CR LF; the lines
are collected without it, as a front end reading lines sees them. Under Wine
it takes APPDATA and COMPUTERNAME from the prefix: a test that gives either
in env runs it through the launcher of tests/windows/wine.py.
$VORN_TIMEOUT_SCALE (default 1) stretches every wait, for a binary that
starts slowly under an emulator.
"""
import os
import pathlib
import re
import shlex
import signal
import socket
import subprocess
import sys
import threading
import time
import unittest

HERE = pathlib.Path(__file__).resolve().parent
POOL_DIR = HERE.parent / "pool"
sys.path.insert(0, str(POOL_DIR))
sys.path.insert(0, str(HERE.parent / "windows"))

from vornpool import Pool, unused_port  # noqa: E402,F401  (re-exported for the tests)
from wine import PREFIX_VARIABLES, is_windows_binary, launcher_command, windows_path  # noqa: E402,F401

BINARY = os.environ.get("VORNMINER", str(HERE.parents[1] / "build" / "vornminer"))
# A command prefix the binary runs under, for a cross-built one ("wine",
# "qemu-aarch64 -L /usr/aarch64-linux-gnu"); empty for a native build.
RUNNER = shlex.split(os.environ.get("VORN_RUNNER", ""))
WINDOWS = is_windows_binary(BINARY)
TIMEOUT_SCALE = float(os.environ.get("VORN_TIMEOUT_SCALE", "1"))
# A valid mainnet address (witness v0, 20-byte program 00 01 .. 13).
WALLET = "vrc1qqqqsyqcyq5rqwzqfpg9scrgwpugpzysnjmc53w"
WORKER = WALLET + ".e2e"

# The miner's statistics line, its counters in groups 2 to 6.
STATS = re.compile(r"^\[stats\] hashrate=(\d+\.\d) H/s accepted=(\d+) rejected=(\d+) stale=(\d+) "
                   r"dup=(\d+) blocks=(\d+) diff=(\d+\.\d{6})$")
# The line of a round in which no configured server connected.
ALL_FAILED = r"^connect failed on all configured endpoints; retrying in 5s$"


def command(args, env):
    """The argument vector that runs the miner with args; for a Windows binary
    given APPDATA or COMPUTERNAME in env, through the launcher, which sets
    those given (an empty value removes it)."""
    given = {name: env[name] or None for name in PREFIX_VARIABLES if env and name in env}
    if not (WINDOWS and given):
        return [*RUNNER, BINARY, *args]
    return launcher_command(RUNNER, BINARY, args, given)


class Miner:
    """One running miner process."""

    def __init__(self, *args, env=None):
        full_env = dict(os.environ)
        full_env.pop("APPDATA", None)
        if env:
            full_env.update(env)
        self.args = command(args, env)
        self.proc = subprocess.Popen(self.args, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, env=full_env)
        self._lines = []
        self._stdout = []
        self._cond = threading.Condition()
        self._readers = [threading.Thread(target=self._pump, args=(self.proc.stderr, self._lines), daemon=True),
                         threading.Thread(target=self._pump, args=(self.proc.stdout, self._stdout), daemon=True)]
        for t in self._readers:
            t.start()

    def _pump(self, stream, sink):
        for raw in iter(stream.readline, b""):
            with self._cond:
                end = b"\r\n" if WINDOWS and raw.endswith(b"\r\n") else b"\n"
                sink.append(raw.removesuffix(end).decode("utf-8", "replace"))
                self._cond.notify_all()
        with self._cond:
            self._cond.notify_all()

    @property
    def pid(self):
        return self.proc.pid

    def lines(self):
        with self._cond:
            return list(self._lines)

    def stdout_lines(self):
        with self._cond:
            return list(self._stdout)

    def wait_line(self, pattern, timeout=20.0, start=0):
        """The first stderr line at index >= start matching pattern (a regex), or None."""
        rx = re.compile(pattern)
        deadline = time.monotonic() + timeout * TIMEOUT_SCALE
        with self._cond:
            while True:
                for i in range(start, len(self._lines)):
                    m = rx.search(self._lines[i])
                    if m:
                        return m
                left = deadline - time.monotonic()
                if left <= 0:
                    return None
                self._cond.wait(min(left, 0.2))

    def count(self, pattern):
        rx = re.compile(pattern)
        return sum(1 for line in self.lines() if rx.search(line))

    def index_of(self, pattern):
        rx = re.compile(pattern)
        for i, line in enumerate(self.lines()):
            if rx.search(line):
                return i
        return -1

    def send(self, text):
        self.proc.stdin.write(text.encode() + b"\n")
        self.proc.stdin.flush()

    def close_stdin(self):
        self.proc.stdin.close()

    def signal(self, sig):
        self.proc.send_signal(sig)

    def wait(self, timeout=10.0):
        """Exit status, or None when the process is still running after timeout.
        Once it has ended, every line it wrote has been read: the reader
        threads may lag behind the exit on a loaded machine."""
        try:
            status = self.proc.wait(timeout * TIMEOUT_SCALE)
        except subprocess.TimeoutExpired:
            return None
        for t in self._readers:
            t.join(10 * TIMEOUT_SCALE)
        return status

    def threads(self):
        """Number of threads the process runs now (from /proc)."""
        with open(f"/proc/{self.proc.pid}/status") as f:
            for line in f:
                if line.startswith("Threads:"):
                    return int(line.split()[1])
        return 0

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait(10)
        for t in self._readers:
            t.join(5)
        for stream in (self.proc.stdin, self.proc.stdout, self.proc.stderr):
            try:
                stream.close()
            except Exception:
                pass


SUBSCRIBE_REPLY = b'{"id":1,"result":[[["mining.notify","s1"]],"a1b2c3d4",4],"error":null}\n'
AUTHORIZE_REPLY = b'{"id":2,"result":true,"error":null}\n'


class RawServer:
    """A loopback listener that runs script(sock) for each connection, for
    faults below the Stratum level that the test pool does not model."""

    def __init__(self, script):
        self.script = script
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(8)
        self.listener.settimeout(0.2)
        self.port = self.listener.getsockname()[1]
        self.connections = 0
        self.received = []
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._accept, daemon=True)
        self._thread.start()

    def _accept(self):
        while not self._stop.is_set():
            try:
                sock, _ = self.listener.accept()
            except OSError:
                continue
            self.connections += 1
            threading.Thread(target=self._run, args=(sock,), daemon=True).start()

    def _run(self, sock):
        try:
            sock.settimeout(30)
            self.script(self, sock)
        except OSError:
            pass
        finally:
            sock.close()

    def handshake(self, sock):
        """Reads the subscribe and authorize lines and answers them."""
        f = sock.makefile("rb")
        self.received.append(f.readline())
        sock.sendall(SUBSCRIBE_REPLY)
        self.received.append(f.readline())
        sock.sendall(AUTHORIZE_REPLY)
        return f

    def stop(self):
        self._stop.set()
        self._thread.join(5)
        self.listener.close()


def status_kib(pid, field="VmRSS"):
    """A memory figure of /proc/<pid>/status in KiB (VmRSS, VmHWM, ...)."""
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    return 0


def fd_count(pid):
    """Number of open file descriptors of a process."""
    return len(os.listdir(f"/proc/{pid}/fd"))


def wait_until(predicate, timeout=20.0, step=0.05):
    deadline = time.monotonic() + timeout * TIMEOUT_SCALE
    while time.monotonic() < deadline:
        if predicate():
            return True
        time.sleep(step)
    return predicate()


class E2ETestCase(unittest.TestCase):
    """Starts pools and miners that are always stopped at the end of the test."""

    maxDiff = 4000

    def setUp(self):
        self._miners = []
        self._pools = []

    def tearDown(self):
        for m in self._miners:
            m.kill()
        for p in self._pools:
            p.stop()

    def pool(self, **config):
        p = Pool(**config).start()
        self._pools.append(p)
        return p

    def miner(self, *args, env=None):
        m = Miner(*args, env=env)
        self._miners.append(m)
        return m

    def mine(self, pool, *extra, threads=2, worker=WORKER):
        return self.miner("--url", f"127.0.0.1:{pool.port}", "--worker", worker, "--threads", str(threads),
                          *extra)

    def assertLine(self, miner, pattern, timeout=20.0, start=0):
        m = miner.wait_line(pattern, timeout, start)
        if m is None:
            self.fail(f"no stderr line matching {pattern!r} within {timeout}s; lines:\n" +
                      "\n".join(miner.lines()[-40:]))
        return m

    def assertEventually(self, predicate, message, timeout=20.0):
        if not wait_until(predicate, timeout):
            self.fail(message)

    def assertStops(self, miner, timeout=10.0, status=0):
        got = miner.wait(timeout)
        self.assertEqual(got, status, f"exit status; last lines:\n" + "\n".join(miner.lines()[-20:]))

    def assertStopsFast(self, miner, how="STOP"):
        """STOP (or a signal) ends the miner within 2 s, with status 0."""
        start = time.monotonic()
        if how == "STOP":
            miner.send("STOP")
        else:
            miner.signal(how)
        self.assertStops(miner, timeout=5)
        self.assertLess(time.monotonic() - start, 2.0 * TIMEOUT_SCALE, "the miner took too long to stop")

    def assertSharesClean(self, *pools, require=False):
        """Every share the pools received verifies, none twice (a rolled
        share differs by its version bits); with require, each pool got one."""
        for pool in pools:
            shares = pool.shares()
            if require:
                self.assertTrue(shares, "no shares")
            self.assertTrue(all(s.verdict == "accepted" for s in shares),
                            [(s.verdict, s.reason) for s in shares if s.verdict != "accepted"])
            keys = [(s.job_id, s.en1, s.en2, s.ntime, s.nonce, s.version_bits) for s in shares]
            self.assertEqual(len(keys), len(set(keys)), "a share was submitted twice")
