"""A long run of the real miner against the test pool, with everything that
happens to a miner in hours of use: reconnects every 30 s, difficulty and
extranonce changes, new jobs, and THREADS/PAUSE/RESUME/RESTART at random
moments; plain TCP for the first half and TLS for the second.

Prints one `name: value` line per figure and, last, `soak PASS` or
`soak FAIL: <reason>`; the exit status matches.
"""
import argparse
import os
import random
import sys
import tempfile
import time

from e2e import Miner, WORKER, fd_count, status_kib, wait_until

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "pool"))
import certs  # noqa: E402
from vornpool import Pool  # noqa: E402


class Phase:
    """One miner process against one pool for a stretch of the soak."""

    def __init__(self, name, seconds, tls, rng, cpus, ca_dir):
        self.name, self.seconds, self.rng, self.cpus = name, seconds, rng, cpus
        reconnect = min(30.0, max(5.0, seconds / 3))
        cert = None
        extra = []
        if tls:
            pki = certs.make_test_pki(ca_dir)
            cert = pki.localhost
            extra = ["--tls", "--tls-ca", pki.ca_cert]
        self.pool = Pool(job_interval=5.0, close_after_seconds=reconnect, tls=cert,
                         set_extranonce_unsubscribed=True).start()
        host = "localhost" if tls else "127.0.0.1"
        self.miner = Miner("--url", f"{host}:{self.pool.port}", "--worker", WORKER, "--threads", "2", *extra)
        self.rss_peak = 0
        self.rss_start = self.rss_end = 0
        self.fds_start = self.fds_end = 0
        self.status = None

    def run(self):
        pool, miner, rng = self.pool, self.miner, self.rng
        if not wait_until(lambda: pool.stats.verified >= 1, timeout=60):
            raise RuntimeError(f"{self.name}: no share within 60 s")
        # Figures are taken once the miner is warm: connected and hashing.
        self.fds_start = fd_count(miner.pid)
        self.rss_start = status_kib(miner.pid, "VmRSS")
        end = time.monotonic() + self.seconds
        next_diff = time.monotonic() + rng.uniform(3, 8)
        next_en1 = time.monotonic() + rng.uniform(5, 12)
        next_cmd = time.monotonic() + rng.uniform(2, 6)
        paused_until = None
        while time.monotonic() < end:
            now = time.monotonic()
            if now >= next_diff:
                pool.send_set_difficulty(rng.choice([0.0004, 0.0005, 0.0008]))
                next_diff = now + rng.uniform(3, 8)
            if now >= next_en1:
                pool.send_set_extranonce("%08x" % rng.getrandbits(32), 4)
                pool.new_job()
                next_en1 = now + rng.uniform(5, 12)
            if paused_until is not None and now >= paused_until:
                miner.send("RESUME")
                paused_until = None
            if now >= next_cmd and paused_until is None:
                cmd = rng.choice(["THREADS", "THREADS", "PAUSE", "RESTART"])
                if cmd == "THREADS":
                    miner.send(f"THREADS {rng.randint(1, max(1, min(4, self.cpus)))}")
                elif cmd == "PAUSE":
                    miner.send("PAUSE")
                    paused_until = now + rng.uniform(0.5, 2.0)
                else:
                    miner.send("RESTART")
                next_cmd = now + rng.uniform(2, 8)
            self.rss_peak = max(self.rss_peak, status_kib(miner.pid, "VmRSS"))
            time.sleep(0.25)
        if paused_until is not None:
            miner.send("RESUME")
        time.sleep(1.0)
        self.fds_end = fd_count(miner.pid)
        self.rss_end = status_kib(miner.pid, "VmRSS")
        self.rss_peak = max(self.rss_peak, self.rss_end)
        miner.send("STOP")
        self.status = miner.wait(15)

    def close(self):
        if self.miner:
            self.miner.kill()
        if self.pool:
            self.pool.stop()


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--minutes", type=float, default=10.0)
    ap.add_argument("--seed", type=int, default=None)
    args = ap.parse_args(argv)
    seed = args.seed if args.seed is not None else random.randrange(1 << 30)
    rng = random.Random(seed)
    half = args.minutes * 60 / 2
    cpus = os.cpu_count() or 1
    print(f"soak: {args.minutes:g} minute(s), seed {seed}", flush=True)

    totals = dict(submitted=0, verified=0, rejected=0, duplicate=0, reconnects=0)
    failures = []
    phases = []
    with tempfile.TemporaryDirectory(prefix="vorn-soak-") as ca_dir:
        for name, tls in (("plain", False), ("tls", True)):
            phase = Phase(name, half, tls, rng, cpus, ca_dir)
            phases.append(phase)
            try:
                phase.run()
            except RuntimeError as e:
                failures.append(str(e))
            finally:
                stats = phase.pool.stats
                totals["submitted"] += stats.submits
                totals["verified"] += stats.verified
                totals["rejected"] += stats.rejected
                totals["duplicate"] += stats.duplicate
                totals["reconnects"] += max(0, stats.connections - 1)
                if stats.rejected:
                    bad = [s for s in phase.pool.shares() if s.verdict not in ("accepted", "duplicate")]
                    failures.append(f"{name}: {stats.rejected} rejected share(s), first: "
                                    f"{bad[0].verdict} {bad[0].line!r}" if bad else f"{name}: rejected shares")
                phase.close()

    for key in ("submitted", "verified", "rejected", "duplicate"):
        print(f"shares {key}: {totals[key]}")
    print(f"reconnects: {totals['reconnects']}")
    for p in phases:
        print(f"{p.name} rss peak: {p.rss_peak} KiB")
        print(f"{p.name} rss final: {p.rss_end} KiB")
        print(f"{p.name} fds start: {p.fds_start}")
        print(f"{p.name} fds end: {p.fds_end}")
        if p.status != 0:
            failures.append(f"{p.name}: exit status {p.status}")
        if p.fds_end > p.fds_start:
            failures.append(f"{p.name}: descriptors grew from {p.fds_start} to {p.fds_end}")
        if p.rss_end - p.rss_start >= 5 * 1024:
            failures.append(f"{p.name}: RSS grew by {p.rss_end - p.rss_start} KiB")
    if totals["duplicate"]:
        failures.append(f"{totals['duplicate']} duplicate share(s)")
    if totals["verified"] == 0:
        failures.append("no verified share")
    if failures:
        print("soak FAIL: " + "; ".join(failures))
        return 1
    print("soak PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
