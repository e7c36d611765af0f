"""The monitoring API of a real mining run: a real Prometheus server scrapes
it, its pages follow the session, its settings are checked before mining
starts, and misuse of its port leaves it and the mining unharmed."""
import http.client
import json
import os
import pathlib
import random
import re
import selectors
import shutil
import socket
import subprocess
import tempfile
import time
import unittest
import urllib.parse

from e2e import STATS, E2ETestCase, fd_count, unused_port, wait_until

PROMETHEUS = shutil.which("prometheus")
PROMTOOL = shutil.which("promtool")
SOURCE_DIR = pathlib.Path(__file__).resolve().parents[2]
NO_PROMETHEUS = "prometheus is not installed (scripts/ensure-deps installs the Debian package)"
SERVING = r"^\[api\] serving /metrics, /summary and /health on http://127\.0\.0\.1:(\d+)/"


def get(port, path, headers=None, timeout=5.0):
    """(status, body text) of one GET on a fresh connection."""
    conn = http.client.HTTPConnection("127.0.0.1", port, timeout=timeout)
    try:
        conn.request("GET", path, headers=headers or {})
        reply = conn.getresponse()
        return reply.status, reply.read().decode("utf-8")
    finally:
        conn.close()


def samples(text):
    """{'name{labels}': value} of an exposition text."""
    out = {}
    for line in text.splitlines():
        if line and not line.startswith("#"):
            key, _, value = line.rpartition(" ")
            out[key] = float(value)
    return out


class ApiCase(E2ETestCase):
    def start_mining(self, *extra, env=None, pool=None):
        self.pool_ = pool or self.pool()
        self.miner_ = self.miner("--url", f"127.0.0.1:{self.pool_.port}", "--worker", "vrc1qqqqsyqcyq5rqwzqfpg9scrgwpugpzysnjmc53w.api",
                                 "--threads", "2", "--api", "127.0.0.1:0", *extra, env=env)
        self.api = int(self.assertLine(self.miner_, SERVING).group(1))
        self.assertEventually(lambda: self.pool_.stats.verified >= 1, "a first verified share", timeout=40)
        return self.miner_

    def stop_mining(self):
        self.miner_.send("STOP")
        self.assertStops(self.miner_)


class PrometheusScrape(ApiCase):
    """A real Prometheus server, on loopback with its own data directory,
    scrapes the miner every second."""

    def start_prometheus(self, target_port):
        if PROMETHEUS is None:
            self.skipTest(NO_PROMETHEUS)
        home = pathlib.Path(tempfile.mkdtemp(prefix="vorn-prometheus-"))
        self.addCleanup(shutil.rmtree, home, True)
        (home / "prometheus.yml").write_text(
            "global:\n  scrape_interval: 1s\n  scrape_timeout: 1s\n  evaluation_interval: 1s\n"
            "scrape_configs:\n  - job_name: vornminer\n    static_configs:\n"
            f"      - targets: ['127.0.0.1:{target_port}']\n")
        self.prom_port = unused_port()
        log = open(home / "prometheus.log", "wb")
        self.addCleanup(log.close)
        proc = subprocess.Popen([PROMETHEUS, f"--config.file={home / 'prometheus.yml'}",
                                 f"--storage.tsdb.path={home / 'data'}",
                                 f"--web.listen-address=127.0.0.1:{self.prom_port}"],
                                stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT)

        def stop():
            proc.terminate()
            try:
                proc.wait(15)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait(5)
        self.addCleanup(stop)
        self.prom_log = home / "prometheus.log"

    def query(self, expr):
        """The values of an instant query through Prometheus' HTTP API."""
        try:
            status, body = get(self.prom_port, "/api/v1/query?query=" + urllib.parse.quote(expr), timeout=3)
        except OSError:
            return []
        if status != 200:
            return []
        data = json.loads(body)
        return [float(r["value"][1]) for r in data["data"]["result"]]

    def test_prometheus_scrapes_shares_and_hash_rate(self):
        if PROMETHEUS is None:
            self.skipTest(NO_PROMETHEUS)
        self.start_mining()
        self.start_prometheus(self.api)
        found = {}

        def answered():
            for expr in ('vornminer_shares_total{result="accepted"}', "rate(vornminer_hashes_total[5s])",
                         'up{job="vornminer"}'):
                values = self.query(expr)
                if not values or not values[0] > 0:
                    return False
                found[expr] = values[0]
            return True
        if not wait_until(answered, timeout=90, step=0.5):
            self.fail(f"Prometheus never saw shares and a hash rate (so far {found}); its log:\n"
                      + self.prom_log.read_text(errors="replace")[-3000:])
        self.assertGreater(found['vornminer_shares_total{result="accepted"}'], 0)
        self.assertGreater(found["rate(vornminer_hashes_total[5s])"], 0)
        self.assertEqual(self.query('vornminer_build_info{version="1.1.0"}'), [1.0])
        self.stop_mining()

    def query_result(self, expr):
        """The result list of an instant query, None when it failed."""
        try:
            status, body = get(self.prom_port, "/api/v1/query?query=" + urllib.parse.quote(expr), timeout=3)
        except OSError:
            return None
        return json.loads(body)["data"]["result"] if status == 200 else None

    def test_every_dashboard_query_returns_data(self):
        """Each PromQL expression of the shipped Grafana dashboard, with its
        variables filled as Grafana fills them, answers with data from the
        Prometheus server that scrapes a real mining run."""
        if PROMETHEUS is None:
            self.skipTest(NO_PROMETHEUS)
        dashboard = json.loads((SOURCE_DIR / "contrib" / "grafana" / "vornminer.json").read_text())
        exprs = [(panel["title"], target["expr"]) for panel in dashboard["panels"] for target in panel["targets"]]
        self.assertGreaterEqual(len(exprs), 10)
        variables = {v["name"]: v for v in dashboard["templating"]["list"]}
        self.assertEqual(variables["instance"]["query"]["query"], "label_values(vornminer_build_info, instance)")
        self.start_mining()
        self.start_prometheus(self.api)
        instance = f"127.0.0.1:{self.api}"

        def filled(expr):
            return expr.replace("$instance", instance).replace("$__rate_interval", "5s")
        missing = {}

        def all_answer():
            missing.clear()
            for title, expr in exprs:
                if not self.query_result(filled(expr)):
                    missing[title] = filled(expr)
            return not missing
        if not wait_until(all_answer, timeout=90, step=1.0):
            self.fail(f"dashboard queries without data: {missing}; Prometheus log:\n"
                      + self.prom_log.read_text(errors="replace")[-2000:])
        # The instance variable's query, as Prometheus' label API answers it.
        status, body = get(self.prom_port, "/api/v1/label/instance/values?match[]=vornminer_build_info")
        self.assertEqual((status, json.loads(body)["data"]), (200, [instance]))
        # The state panel shows one state, the one the miner is in.
        states = self.query_result(filled(exprs[[t for t, _ in exprs].index("Connection state")][1]))
        self.assertEqual([r["metric"]["state"] for r in states], ["mining"])
        self.stop_mining()

    def test_promtool_finds_nothing_to_report_in_a_scrape(self):
        if PROMTOOL is None:
            self.skipTest(NO_PROMETHEUS)
        self.start_mining()
        status, text = get(self.api, "/metrics")
        self.assertEqual(status, 200)
        done = subprocess.run([PROMTOOL, "check", "metrics"], input=text.encode(), stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, timeout=60)
        self.assertEqual((done.returncode, done.stdout.decode(errors="replace")), (0, ""), text)
        self.stop_mining()


class ApiPages(ApiCase):
    def test_pages_follow_the_session(self):
        self.start_mining()
        job = self.pool_.current_job()
        # The pool has verified a share; its reply may still be on the way.
        self.assertEventually(lambda: json.loads(get(self.api, "/summary")[1])["shares"]["accepted"] >= 1,
                              "the accepted share counted", timeout=10)
        status, body = get(self.api, "/summary")
        self.assertEqual(status, 200)
        summary = json.loads(body)
        self.assertEqual(summary["pool"], {"endpoint": f"127.0.0.1:{self.pool_.port}", "tls": False, "connected": True})
        self.assertEqual(summary["job"]["id"], job.job_id)
        self.assertEqual(summary["threads"], 2)
        self.assertEqual(len(summary["thread_hashrates"]), 2)
        self.assertEqual(summary["share_difficulty"], self.pool_.config.difficulty)
        self.assertGreater(summary["hashes"], 0)
        self.assertGreaterEqual(summary["shares"]["accepted"], 1)
        self.assertEqual(get(self.api, "/health"), (200, "ok\n"))
        # Before a whole statistics interval the rate is over the time since
        # the session started, which is shorter than the uptime.
        self.assertGreater(summary["hashrate"], 0)
        self.assertGreaterEqual(summary["hashrate"], summary["hashes"] / summary["uptime_seconds"])

        # The first statistics line's rate too is over the time since then.
        first = STATS.match(self.assertLine(self.miner_, r"^\[stats\] ", timeout=20).string)
        self.assertGreater(float(first.group(1)), 0.0, first.string)
        summary = json.loads(get(self.api, "/summary")[1])
        self.assertGreater(summary["hashrate"], 0)
        self.assertTrue(all(r > 0 for r in summary["thread_hashrates"]), summary["thread_hashrates"])

        self.miner_.send("PAUSE")
        self.assertEventually(lambda: get(self.api, "/health") == (503, "paused\n"), "503 while paused", timeout=10)
        self.assertEqual(samples(get(self.api, "/metrics")[1])["vornminer_paused"], 1.0)
        self.miner_.send("RESUME")
        self.assertEventually(lambda: get(self.api, "/health")[0] == 200, "200 after RESUME", timeout=10)

        self.miner_.send("THREADS 3")
        self.assertEventually(lambda: samples(get(self.api, "/metrics")[1])["vornminer_threads"] == 3,
                              "the new thread count", timeout=10)

        self.pool_.close_connections()
        self.assertEventually(
            lambda: samples(get(self.api, "/metrics")[1]).get("vornminer_reconnects_total") == 1.0,
            "a reconnect counted", timeout=30)
        self.assertEventually(lambda: get(self.api, "/health")[0] == 200, "healthy again", timeout=30)
        self.stop_mining()

    def test_health_is_503_until_a_pool_answers(self):
        port = unused_port()  # nobody listens there
        miner = self.miner("--url", f"127.0.0.1:{port}", "--worker", "w.x", "--api", "127.0.0.1:0")
        api = int(self.assertLine(miner, SERVING).group(1))
        self.assertEqual(get(api, "/health"), (503, "not connected to a pool\n"))
        metrics = samples(get(api, "/metrics")[1])
        self.assertEqual(metrics[f'vornminer_pool_connected{{endpoint="127.0.0.1:{port}",tls="0"}}'], 0.0)
        self.assertEqual(metrics["vornminer_job_age_seconds"], float("inf"))
        miner.send("STOP")
        self.assertStops(miner)

    def test_token_from_the_environment_or_the_command_line(self):
        secret = "tok-" + "%016x" % random.getrandbits(64)
        for how, args, env in [("environment", (), {"VORNMINER_API_TOKEN": secret}),
                               ("command line", ("--api-token", secret), None)]:
            with self.subTest(how):
                self.start_mining(*args, env=env)
                self.assertLine(self.miner_, r"\(token required\)$")
                self.assertEqual(get(self.api, "/health")[0], 401)
                self.assertEqual(get(self.api, "/health", {"Authorization": "Bearer wrong"})[0], 401)
                self.assertEqual(get(self.api, "/health", {"Authorization": f"Bearer {secret}"}), (200, "ok\n"))
                self.stop_mining()
                printed = "\n".join(self.miner_.lines() + self.miner_.stdout_lines())
                self.assertNotIn(secret, printed, "the token was printed")


class FleetSeries(ApiCase):
    """The series and events of the connection's history, from a real
    failover: a refusing primary, the secondary, the primary back."""

    def test_failover_and_failback_show_in_series_and_events(self):
        primary_port = unused_port()  # nothing listens: the connect is refused
        secondary = self.pool()
        self.miner_ = self.miner("--url", f"127.0.0.1:{primary_port}", "--url2", f"127.0.0.1:{secondary.port}",
                                 "--worker", "vrc1qqqqsyqcyq5rqwzqfpg9scrgwpugpzysnjmc53w.api", "--threads", "2",
                                 "--api", "127.0.0.1:0", "--primary-check", "1")
        self.api = int(self.assertLine(self.miner_, SERVING).group(1))
        self.assertEventually(lambda: secondary.stats.verified >= 1, "a share on the secondary", timeout=40)
        primary_label, secondary_label = f"127.0.0.1:{primary_port}", f"127.0.0.1:{secondary.port}"
        m = samples(get(self.api, "/metrics")[1])
        self.assertGreaterEqual(m[f'vornminer_server_failures_total{{server="{primary_label}",reason="refused"}}'], 1)
        self.assertGreaterEqual(m[f'vornminer_server_attempts_total{{server="{primary_label}"}}'], 1)
        self.assertEqual(m[f'vornminer_server_attempts_total{{server="{secondary_label}"}}'], 1)
        self.assertEqual(m["vornminer_failovers_total"], 1)
        self.assertEqual(m[f'vornminer_server_up{{server="{secondary_label}"}}'], 1)
        self.assertEqual(m[f'vornminer_server_up{{server="{primary_label}"}}'], 0)
        self.assertEqual(m['vornminer_connection_policy_state{state="mining"}'], 1)
        self.assertGreater(m[f'vornminer_server_last_accepted_share_timestamp_seconds{{server="{secondary_label}"}}'],
                           time.time() - 60)
        self.assertEqual(m[f'vornminer_server_last_accepted_share_timestamp_seconds{{server="{primary_label}"}}'], 0)

        # The primary comes up: the side check finds it and the session moves back.
        primary = self.pool(port=primary_port)
        self.assertEventually(lambda: primary.stats.verified >= 1, "a share on the primary again", timeout=40)
        m = samples(get(self.api, "/metrics")[1])
        self.assertEqual((m["vornminer_failovers_total"], m["vornminer_failbacks_total"]), (1, 1))
        self.assertEqual(m[f'vornminer_server_up{{server="{primary_label}"}}'], 1)
        status = json.loads(get(self.api, "/status")[1])
        kinds = [e["kind"] for e in status["events"]]
        self.assertEqual([k for k in kinds if k in ("connected", "failover", "failback", "disconnected")],
                         ["failover", "connected", "disconnected", "failback", "connected"], status["events"])
        self.assertIn("the primary answers again", [e["text"] for e in status["events"]][kinds.index("disconnected")])
        self.stop_mining()
        self.assertSharesClean(primary, secondary)


class ApiSettingsRefused(E2ETestCase):
    """What the API cannot do is status 2, before any connection to a pool."""

    def test_refusals(self):
        pool = self.pool()
        with socket.socket() as taken:
            taken.bind(("127.0.0.1", 0))
            taken.listen(1)
            busy = taken.getsockname()[1]
            cases = [
                (["--api", f"0.0.0.0:{unused_port()}"],
                 rf"^error: --api 0\.0\.0\.0:\d+ is reachable from other machines; give it a token"),
                (["--api", "localhost:4068"], r"^error: --api expects HOST:PORT with an IP address as HOST, not 'localhost:4068'$"),
                (["--api", "127.0.0.1:99999"], r"^error: --api 127\.0\.0\.1:99999: port 99999 is not in 0-65535$"),
                (["--api", f"127.0.0.1:{busy}"],
                 rf"^error: --api 127\.0\.0\.1:{busy}: cannot listen there \(Address already in use\)$"),
            ]
            for args, message in cases:
                with self.subTest(args[1]):
                    miner = self.mine(pool, *args)
                    self.assertStops(miner, status=2)
                    self.assertLine(miner, message, timeout=1)
        self.assertEqual(pool.stats.connections, 0, "a refused API setting still connected to the pool")


class ApiMisuse(ApiCase):
    """Floods, slow clients and junk on the API port: the API keeps answering,
    shares keep coming, and every descriptor is given back."""

    def shares_flow(self, what):
        mark = self.pool_.stats.verified
        self.assertEventually(lambda: self.pool_.stats.verified > mark, f"shares during {what}", timeout=30)

    def assert_answers(self, what):
        status, body = get(self.api, "/metrics", timeout=5)
        self.assertEqual(status, 200, what)
        self.assertIn("vornminer_hashes_total ", body, what)

    def test_floods_slow_clients_and_junk(self):
        self.start_mining()
        pid = self.miner_.pid
        self.assert_answers("before")
        baseline = fd_count(pid)

        # 200 connections at once, each with a request.
        sel = selectors.DefaultSelector()
        socks = []
        for _ in range(200):
            s = socket.create_connection(("127.0.0.1", self.api), timeout=5)
            s.setblocking(False)
            try:
                s.send(b"GET /metrics HTTP/1.1\r\nHost: x\r\n\r\n")
            except OSError:
                pass
            socks.append(s)
            sel.register(s, selectors.EVENT_READ, bytearray())
        open_socks = set(socks)
        answered = 0
        deadline = time.monotonic() + 30
        while open_socks and time.monotonic() < deadline:
            for key, _ in sel.select(timeout=0.5):
                try:
                    chunk = key.fileobj.recv(65536)
                except (BlockingIOError, InterruptedError):
                    continue
                except OSError:
                    chunk = b""
                key.data.extend(chunk)
                if not chunk or b"vornminer_share_latency_seconds_count" in key.data:
                    if key.data.startswith(b"HTTP/1.1 200 OK\r\n") and b"_count" in key.data:
                        answered += 1
                    sel.unregister(key.fileobj)
                    open_socks.discard(key.fileobj)
        for s in socks:
            s.close()
        sel.close()
        self.assertEqual(open_socks, set(), "connections neither answered nor closed within 30 s")
        self.assertGreater(answered, 0)
        self.assert_answers("after 200 connections")
        self.shares_flow("the flood")

        # Slow clients: a few header bytes every half second, for 4 s; the API
        # answers others meanwhile and drops them at its 10 s deadline.
        slow = [socket.create_connection(("127.0.0.1", self.api), timeout=5) for _ in range(4)]
        head = b"GET /metrics HTTP/1.1\r\nX-Slow: " + b"s" * 100
        started = time.monotonic()
        for i in range(8):
            for s in slow:
                try:
                    s.send(head[i:i + 1])
                except OSError:
                    pass
            self.assert_answers("while slow clients send")
            time.sleep(0.5)
        for s in slow:
            s.settimeout(max(1.0, 15 - (time.monotonic() - started)))
            try:
                rest = s.recv(4096)
            except socket.timeout:
                self.fail("a slow client was still connected 15 s after it began")
            except OSError:
                rest = b""
            self.assertEqual(rest, b"", "a slow client got an answer to half a head")
            s.close()
        self.shares_flow("the slow clients")

        # A 1 MB request line, and junk bytes.
        for payload, status in [(b"GET /" + b"x" * (1 << 20), b"HTTP/1.1 414 "),
                                (bytes(random.Random(7).randrange(256) for _ in range(4096)), b"HTTP/1.1 400 ")]:
            with socket.create_connection(("127.0.0.1", self.api), timeout=5) as s:
                try:
                    s.sendall(payload)
                except OSError:
                    pass  # the API answered and closed before taking it all
                reply = b""
                try:
                    while chunk := s.recv(4096):
                        reply += chunk
                except OSError:
                    pass
                if reply:
                    self.assertTrue(reply.startswith(status), reply[:80])
            self.assert_answers(f"after {status.decode().strip()}")
        self.shares_flow("the junk")

        self.assertEventually(lambda: fd_count(pid) <= baseline, f"descriptors back to {baseline} "
                              f"(now {fd_count(pid)})", timeout=20)
        self.stop_mining()


if __name__ == "__main__":
    unittest.main()
