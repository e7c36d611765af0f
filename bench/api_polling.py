#!/usr/bin/env python3
"""What watching the miner costs: mining runs against the test pool on
loopback, alternately left alone and watched the way a fleet is (the status
page open in headless Chromium, which refreshes every 2 s, and every second
/status, /metrics, /summary and the miner API's summary+devs+pools), each
reporting the run's average rate (the [summary] line, comparable with
--benchmark) and the CPU seconds of every thread but the workers.

usage: bench/api_polling.py [--binary build/vornminer] [--threads 4] [--seconds 20] [--rounds 2]
"""
import argparse
import os
import pathlib
import re
import socket
import subprocess
import sys
import threading
import time
import urllib.request

ROOT = pathlib.Path(__file__).resolve().parents[1]
sys.path[:0] = [str(ROOT / "tests" / "e2e"), str(ROOT / "tests" / "pool")]
from browser import CHROMIUM, Browser  # noqa: E402
from vornpool import Pool  # noqa: E402

WORKER = "vrc1qqqqsyqcyq5rqwzqfpg9scrgwpugpzysnjmc53w.bench"


def thread_cpu_seconds(pid):
    ticks = os.sysconf("SC_CLK_TCK")
    out = []
    for tid in os.listdir(f"/proc/{pid}/task"):
        fields = open(f"/proc/{pid}/task/{tid}/stat").read().rsplit(")", 1)[1].split()
        out.append((int(fields[11]) + int(fields[12])) / ticks)
    return sorted(out, reverse=True)


def run(binary, threads, seconds, watched):
    pool = Pool().start()
    miner = subprocess.Popen([binary, "--url", f"127.0.0.1:{pool.port}", "--worker", WORKER, "--threads",
                              str(threads), "--api", "127.0.0.1:0", "--api-miner", "127.0.0.1:0"],
                             stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    lines = []
    threading.Thread(target=lambda: [lines.append(x.decode()) for x in iter(miner.stderr.readline, b"")],
                     daemon=True).start()
    deadline = time.monotonic() + 20
    while not any("[api] miner API" in line for line in lines) and time.monotonic() < deadline:
        time.sleep(0.05)
    http = int(re.search(r"http://127\.0\.0\.1:(\d+)/", "".join(lines)).group(1))
    api = int(re.search(r"miner API .* on 127\.0\.0\.1:(\d+)", "".join(lines)).group(1))
    stop, polls, browser = threading.Event(), [0], None
    if watched:
        if CHROMIUM:
            browser = Browser()
            browser.call("Page.navigate", url=f"http://127.0.0.1:{http}/")

        def poll():
            while not stop.is_set():
                for path in ("/status", "/metrics", "/summary"):
                    urllib.request.urlopen(f"http://127.0.0.1:{http}{path}", timeout=5).read()
                with socket.create_connection(("127.0.0.1", api), timeout=5) as s:
                    s.sendall(b'{"command":"summary+devs+pools"}')
                    while s.recv(65536):
                        pass
                polls[0] += 1
                stop.wait(1.0)
        threading.Thread(target=poll, daemon=True).start()
    time.sleep(seconds)
    cpu = thread_cpu_seconds(miner.pid)
    stop.set()
    miner.stdin.write(b"STOP\n")
    miner.stdin.flush()
    miner.wait(30)
    if browser:
        browser.close()
    pool.stop()
    summary = next(line for line in lines if line.startswith("[summary]"))
    rate = float(re.search(r"average ([\d.]+) MH/s", summary).group(1))
    return rate, polls[0], sum(cpu[threads:])


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--binary", default=str(ROOT / "build" / "vornminer"))
    ap.add_argument("--threads", type=int, default=4)
    ap.add_argument("--seconds", type=float, default=20)
    ap.add_argument("--rounds", type=int, default=2)
    a = ap.parse_args()
    for _ in range(a.rounds):
        for watched in (False, True):
            rate, polls, other = run(a.binary, a.threads, a.seconds, watched)
            print(f"bench api_polling watched={int(watched)} browser={int(watched and bool(CHROMIUM))} "
                  f"threads={a.threads} seconds={a.seconds:g} average_mhs={rate:.2f} polls={polls} "
                  f"non_worker_cpu_s={other:.2f}", flush=True)


if __name__ == "__main__":
    main()
