"""The cgminer-family miner API of a real mining run, read the way fleet
managers and exporters read it: one request per connection, the answer up
to the NUL that ends it, JSON or the text form. No such client is packaged
for this system, so the client here follows the protocol's document."""
import json
import re
import socket
import time

from e2e import WINDOWS, WORKER, E2ETestCase
from test_api import get

SERVING = r"^\[api\] miner API \(version, summary, pools, devs, stats, config\) on 127\.0\.0\.1:(\d+)$"


def ask(port, request, timeout=5.0):
    """The answer to one request, without its NUL; the server closes after it."""
    with socket.create_connection(("127.0.0.1", port), timeout=timeout) as s:
        s.sendall(request.encode())
        data = b""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            chunk = s.recv(65536)
            if not chunk:
                break
            data += chunk
    assert data.endswith(b"\0"), data[-40:]
    assert data.count(b"\0") == 1, "one NUL, at the end"
    return data[:-1].decode()


def text_sections(answer):
    """The text form as a list of {name: value} entries, with the protocol's
    backslash escapes of '|', ',', '=' and backslash undone."""
    entries = []
    for part in re.split(r"(?<!\\)\|", answer):
        if not part:
            continue
        entry = {}
        for field in re.split(r"(?<!\\),", part):
            pieces = re.split(r"(?<!\\)=", field, maxsplit=1)
            name, value = pieces[0], pieces[1] if len(pieces) > 1 else None
            entry[name] = re.sub(r"\\(.)", r"\1", value) if value is not None else None
        entries.append(entry)
    return entries


class MinerApi(E2ETestCase):
    def start(self, *extra):
        self.pool_ = self.pool()
        self.miner_ = self.miner("--url", f"127.0.0.1:{self.pool_.port}", "--worker", WORKER, "--threads", "2",
                                 "--api-miner", "127.0.0.1:0", "--api", "127.0.0.1:0", *extra)
        self.port = int(self.assertLine(self.miner_, SERVING).group(1))
        self.http = int(self.assertLine(self.miner_, r"^\[api\] serving .* http://127\.0\.0\.1:(\d+)/").group(1))
        self.assertEventually(lambda: self.pool_.stats.verified >= 1, "a first verified share", timeout=40)

    def test_a_fleet_manager_reads_the_run(self):
        self.start()
        self.miner_.send("PAUSE")
        self.assertLine(self.miner_, r"^\[ctrl\] paused")
        time.sleep(1.0)  # replies to the last shares come in

        answer = json.loads(ask(self.port, '{"command":"summary+pools+devs"}'))
        self.assertEqual(sorted(answer), ["devs", "id", "pools", "summary"])
        summary = json.loads(get(self.http, "/summary")[1])
        for name, code in (("summary", 11), ("pools", 7), ("devs", 9)):
            (part,) = answer[name]
            (status,) = part["STATUS"]
            self.assertEqual((status["STATUS"], status["Code"]), ("S", code), status)
            self.assertTrue(status["Description"].startswith("vornminer "))
            self.assertLess(abs(status["When"] - time.time()), 30)
        (s,) = answer["summary"][0]["SUMMARY"]
        self.assertEqual(s["Accepted"], summary["shares"]["accepted"])
        self.assertEqual(s["Rejected"], summary["shares"]["rejected"] + summary["shares"]["duplicate"])
        self.assertEqual(s["Stale"], summary["shares"]["stale"])
        self.assertEqual(s["Found Blocks"], summary["blocks"])
        self.assertGreater(s["MHS av"], 0)
        self.assertAlmostEqual(s["Total MH"], summary["hashes"] / 1e6, delta=1.0)
        self.assertGreater(s["Difficulty Accepted"], 0)
        (pool,) = answer["pools"][0]["POOLS"]
        self.assertEqual((pool["POOL"], pool["URL"], pool["Status"], pool["User"], pool["Stratum Active"]),
                         (0, f"stratum+tcp://127.0.0.1:{self.pool_.port}", "Alive", WORKER, True))
        self.assertEqual(pool["Accepted"], summary["shares"]["accepted"])
        devs = answer["devs"][0]["DEVS"]
        self.assertEqual([d["CPU"] for d in devs], [0, 1])
        self.assertEqual({d["Status"] for d in devs}, {"Paused"})

        # The plain form answers in text, the same figures.
        (status, entry) = text_sections(ask(self.port, "summary"))
        self.assertEqual((status["STATUS"], status["Code"], status["Msg"]), ("S", "11", "Summary"))
        self.assertIn("SUMMARY", entry)
        self.assertEqual(int(entry["Accepted"]), s["Accepted"])
        (_, pool_text) = text_sections(ask(self.port, "pools|0"))
        self.assertEqual(pool_text["User"], WORKER)

        # Read-only: what would change the miner is denied, and it mines on.
        for request in ("quit", '{"command":"restart"}', "switchpool|1", "addpool|a,b,c"):
            reply = ask(self.port, request)
            self.assertIn("Code=45" if not request.startswith("{") else '"Code":45', reply)
        version = json.loads(ask(self.port, '{"command":"version"}'))
        self.assertEqual(version["VERSION"][0]["API"], "3.7")
        config = json.loads(ask(self.port, '{"command":"config"}'))["CONFIG"][0]
        self.assertEqual((config["CPU Count"], config["Pool Count"], config["OS"]),
                         (2, 1, "Windows" if WINDOWS else "Linux"))
        stats = json.loads(ask(self.port, '{"command":"stats"}'))["STATS"]
        self.assertEqual([e["ID"] for e in stats], ["CPU0", "CPU1", "POOL0"])
        self.miner_.send("RESUME")
        verified = self.pool_.stats.verified
        self.assertEventually(lambda: self.pool_.stats.verified > verified, "shares after the denied commands")
        self.miner_.send("STOP")
        self.assertStops(self.miner_)
        self.assertSharesClean(self.pool_)

    def test_junk_and_idle_clients_leave_it_answering(self):
        self.start()
        # Half a JSON object and silence: closed at the deadline, not answered.
        idle = [socket.create_connection(("127.0.0.1", self.port), timeout=5) for _ in range(12)]
        for s in idle:
            s.sendall(b'{"command":"sum')
        self.assertIn('"Invalid JSON"', ask(self.port, "{not json"))
        self.assertIn("Msg=Invalid command", ask(self.port, "\x01\x02garbage"))
        self.assertEqual(json.loads(ask(self.port, '{"command":"devs"}'))["STATUS"][0]["Code"], 9)
        for s in idle:
            s.close()
        self.miner_.send("STOP")
        self.assertStops(self.miner_)

    def test_only_loopback_addresses(self):
        pool = self.pool()
        for address, message in (
                ("0.0.0.0:4028", "error: --api-miner 0.0.0.0:4028 is reachable from other machines and its "
                                 "protocol has no token; listen on 127.0.0.1 (and forward the port where it is "
                                 "needed)"),
                ("localhost:4028", "error: --api-miner expects HOST:PORT (or HOST) with an IP address as HOST, "
                                   "not 'localhost:4028'")):
            with self.subTest(address):
                m = self.mine(pool, "--api-miner", address)
                self.assertStops(m, status=2)
                self.assertIn(message, m.lines())
