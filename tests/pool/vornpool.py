#!/usr/bin/env python3
"""VornPool: the Stratum v1 test pool that end-to-end tests and the demo mine against.

It listens on loopback only, hands out realistic jobs, verifies every submitted
share itself (header assembly, SHA-256d, target) and can be scripted to
misbehave in all the ways a client has to survive.  Standard library only.

As a library (tests/pool on sys.path):

    from vornpool import Pool
    with Pool(difficulty=0.001, job_interval=5) as pool:
        start_miner("--url", pool.hostport, ...)
        assert pool.wait_for(lambda: pool.stats.verified >= 3, timeout=20)

As a program, see `main` (``python3 vornpool.py --help``).

Threads: one accept thread, one job timer, one thread per connection (the only
writer of its socket).  The pool's lock guards the counters, the event log,
the share list, the connection table and the current job; tests read them
through snapshots.
"""
from __future__ import annotations

import argparse
import dataclasses
import ipaddress
import os
import random
import shutil
import signal
import socket
import ssl
import sys
import tempfile
import threading
import time
from collections import deque
from typing import Any, Callable, Iterable

# The sibling modules are imported by plain name, however this file was loaded.
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import poolwork  # noqa: E402
from poolconn import Connection, Ping, Reconnect, sni_callback  # noqa: E402
from poolrecords import (  # noqa: E402  (re-exported: tests import them from here)
    ACCEPTED, DUPLICATE, FORCED_REPLIES, LOW_DIFFICULTY, MALFORMED, MALFORMED_LINES, MOMENTS,
    OMIT, REASONS, RECONNECT_THEN, SIMPLE_ANSWERS, STALE, UNAUTHORIZED, VERDICT_ERRORS,
    VERSION_ROLLING_ANSWERS,
    Close, ConnectionInfo, Event, Pause, PoolConfig, PoolStats, ShareRecord, StopReading,
    Trickle, json_line, oversized_line)

_VERDICT_COUNTERS = {ACCEPTED: "verified", DUPLICATE: "duplicate", LOW_DIFFICULTY: "low_difficulty",
                     STALE: "stale", MALFORMED: "malformed", UNAUTHORIZED: "unauthorized"}


_LOOPBACK = (ipaddress.ip_address("127.0.0.1"), ipaddress.ip_address("::1"))


def _check_loopback(host: str) -> None:
    """The pool must never be reachable from outside this machine."""
    try:
        loopback = ipaddress.ip_address(host) in _LOOPBACK
    except ValueError:
        loopback = False
    if not loopback:
        raise ValueError(f"the test pool listens on 127.0.0.1 or ::1 only, not {host!r}")


def _check_loopback_name(host: object) -> None:
    """A client.reconnect target: localhost or a loopback address."""
    try:
        loopback = host == "localhost" or ipaddress.ip_address(host) in _LOOPBACK
    except ValueError:
        loopback = False
    if not loopback:
        raise ValueError(f"client.reconnect may only point at localhost, 127.0.0.1 or ::1, "
                         f"not {host!r}")


# client.reconnect targets not yet followed, across every pool in this
# process (a client may be sent from one pool to another): entries of
# (target port, sending pool's port, sending conn, expiry).
_redirects_lock = threading.Lock()
_redirects: list[tuple[int, int, int, float]] = []
_REDIRECT_WINDOW = 60.0     # seconds past the reconnect's wait to wait for the client


def _expect_redirect(target_port: int, from_port: int, from_conn: int, wait: float) -> None:
    with _redirects_lock:
        _redirects.append((target_port, from_port, from_conn,
                           time.monotonic() + wait + _REDIRECT_WINDOW))


def _claim_redirect(port: int) -> tuple[int, int] | None:
    """The oldest pending reconnect that points at `port`, taken off the list."""
    now = time.monotonic()
    with _redirects_lock:
        _redirects[:] = [r for r in _redirects if r[3] > now]
        for i, (target, from_port, from_conn, _) in enumerate(_redirects):
            if target == port:
                del _redirects[i]
                return from_port, from_conn
    return None


def _forget_redirects(port: int) -> None:
    """A stopped pool's port may be handed to another pool next."""
    with _redirects_lock:
        _redirects[:] = [r for r in _redirects if port not in (r[0], r[1])]


def unused_port(host: str = "127.0.0.1") -> int:
    """A port nothing listens on right now: for 'server down' tests."""
    _check_loopback(host)
    family = socket.AF_INET6 if ":" in host else socket.AF_INET
    with socket.socket(family, socket.SOCK_STREAM) as s:
        s.bind((host, 0))
        return s.getsockname()[1]


def _server_context(tls: Any) -> ssl.SSLContext:
    cert, key = (tls.cert, tls.key) if hasattr(tls, "cert") else tls
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.minimum_version = ssl.TLSVersion.TLSv1_2
    ctx.load_cert_chain(cert, key)
    ctx.sni_callback = sni_callback
    return ctx


class Pool:
    """A running test pool.  Use as a context manager, or start()/stop().

    Connections (poolconn.py) reach back through the underscore members
    `_lock`, `_stopping`, `_ssl_context`, `_count`, `_log`, `_record_share`,
    `_next_forced_reply` and `_expect_redirect`, and call `current_job_line`;
    everything else is for tests.
    """

    def __init__(self, config: PoolConfig | None = None, /, **overrides: Any):
        cfg = dataclasses.replace(config or PoolConfig(), **overrides)
        self._validate(cfg)
        self._config = cfg
        self._lock = threading.RLock()
        self._changed = threading.Condition(self._lock)
        self._stopping = threading.Event()
        self._rng = random.Random(cfg.seed)
        self._en1_base = self._rng.getrandbits(32)
        self._ssl_context = _server_context(cfg.tls) if cfg.tls is not None else None
        self._counters = {f.name: 0 for f in dataclasses.fields(PoolStats)}
        self._events: deque[Event] = deque(maxlen=cfg.max_events)
        self._shares: deque[ShareRecord] = deque(maxlen=cfg.max_events)
        self._seq = 0
        self._connections: dict[int, Connection] = {}
        self._threads: list[threading.Thread] = []
        self._job: poolwork.Job | None = None
        self._job_line = b""            # the current job's notify, byte for byte
        self._job_seq = 0
        self._ping_seq = 1000
        self._forced: deque = deque(cfg.forced_replies)
        self._forced_all: tuple = tuple(cfg.forced_replies)
        self._listener: socket.socket | None = None
        self.port: int | None = None

    @staticmethod
    def _validate(cfg: PoolConfig) -> None:
        _check_loopback(cfg.host)
        unknown = set(cfg.inject) - set(MOMENTS)
        if cfg.stop_reading is not None and cfg.stop_reading not in MOMENTS:
            unknown.add(cfg.stop_reading)
        if unknown:
            raise ValueError(f"unknown moments {sorted(unknown)}; known: {MOMENTS}")
        choices = [("version_rolling", VERSION_ROLLING_ANSWERS),
                   ("suggest_difficulty_reply", SIMPLE_ANSWERS),
                   ("extranonce_subscribe_reply", SIMPLE_ANSWERS),
                   ("reconnect_then", RECONNECT_THEN)]
        for name, allowed in choices:
            if getattr(cfg, name) not in allowed:
                raise ValueError(f"{name} must be one of {allowed}, not {getattr(cfg, name)!r}")

    # -- life cycle ----------------------------------------------------------

    def start(self) -> "Pool":
        family = socket.AF_INET6 if ":" in self._config.host else socket.AF_INET
        listener = socket.socket(family, socket.SOCK_STREAM)
        listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        receive_buffer = self._config.receive_buffer
        if receive_buffer is None and self._config.stop_reading is not None:
            receive_buffer = 4096
        if receive_buffer is not None:
            # Before listen, so that accepted sockets inherit it and the
            # window they announce is small from the first segment on.
            listener.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, receive_buffer)
        listener.bind((self._config.host, self._config.port))
        listener.listen(64)
        listener.settimeout(0.1)
        self._listener = listener
        self.port = listener.getsockname()[1]
        self._log(None, "listen", host=self._config.host, port=self.port)
        self._spawn(self._accept_loop, "vornpool-accept")
        self._spawn(self._job_loop, "vornpool-jobs")
        return self

    def stop(self, timeout: float = 5.0) -> None:
        """Close the listener and every connection; waits for the threads."""
        self._stopping.set()
        deadline = time.monotonic() + timeout
        for thread in list(self._threads):
            thread.join(max(0.0, deadline - time.monotonic()))
        if self._listener is not None:
            self._listener.close()
            self._listener = None
        if self.port is not None:
            _forget_redirects(self.port)

    def __enter__(self) -> "Pool":
        return self.start()

    def __exit__(self, *exc: Any) -> None:
        self.stop()

    def _spawn(self, target: Callable[[], None], name: str) -> None:
        thread = threading.Thread(target=target, name=name, daemon=True)
        with self._lock:
            self._threads.append(thread)
        thread.start()

    def _accept_loop(self) -> None:
        while not self._stopping.is_set():
            try:
                sock, addr = self._listener.accept()
            except socket.timeout:
                continue
            except OSError:        # e.g. out of descriptors: retry without spinning
                time.sleep(0.05)
                continue
            self._count(connections=1)
            with self._lock:
                conn_id = self._counters["connections"]
            peer = f"{addr[0]}:{addr[1]}"
            if self._config.refuse:
                sock.close()
                self._count(refused=1)
                self._log(conn_id, "refused", peer=peer)
                continue
            en1 = f"{(self._en1_base + conn_id) & 0xFFFFFFFF:08x}"
            came_from = _claim_redirect(self.port)
            conn = Connection(self, sock, conn_id, peer, en1, came_from)
            with self._lock:
                self._connections[conn_id] = conn
            self._log(conn_id, "connect", peer=peer)
            if came_from is not None:
                self._count(redirected=1)
                self._log(conn_id, "redirected", from_port=came_from[0], from_conn=came_from[1])
            self._spawn(conn.run, f"vornpool-conn-{conn_id}")

    def _job_loop(self) -> None:
        last = time.monotonic()
        while not self._stopping.wait(0.05):
            interval = self._config.job_interval
            if interval is None or interval <= 0:
                last = time.monotonic()
            elif time.monotonic() - last >= interval:
                last = time.monotonic()
                self.new_job()

    # -- configuration and jobs ------------------------------------------------

    @property
    def config(self) -> PoolConfig:
        return self._config

    def configure(self, **changes: Any) -> PoolConfig:
        """Change settings for what happens from now on (new connections, the
        next handshake step, the next share)."""
        with self._lock:
            cfg = dataclasses.replace(self._config, **changes)
            self._validate(cfg)
            self._config = cfg
            if "forced_replies" in changes:
                self._forced, self._forced_all = deque(cfg.forced_replies), tuple(cfg.forced_replies)
            return cfg

    @property
    def host(self) -> str:
        return self._config.host

    @property
    def hostport(self) -> str:
        """host:port as the miner's --url takes it."""
        return f"{self._config.host}:{self.port}"

    def _make_job(self, clean: bool | None, overrides: dict) -> poolwork.Job:
        cfg = self._config
        self._job_seq += 1
        # The coinbase script leaves room for the extranonces the client uses
        # (only cosmetic: the pool hashes whatever the client puts there).
        en2_size = (poolwork.DEFAULT_EXTRANONCE2_SIZE if cfg.extranonce2_size is OMIT
                    else poolwork.extranonce2_size(cfg.extranonce2_size)
                    or poolwork.DEFAULT_EXTRANONCE2_SIZE)
        en1_size = (len(cfg.extranonce1) // 2 if poolwork.valid_extranonce1(cfg.extranonce1)
                    else 4)
        job = poolwork.make_job(
            f"{self._job_seq:x}", self._rng, height=cfg.start_height + self._job_seq,
            en2_size=en2_size, branches=cfg.merkle_branches, version=cfg.version,
            nbits=cfg.nbits, tag=cfg.coinbase_tag, payout_program=cfg.payout_program,
            clean=cfg.clean_jobs if clean is None else clean, en1_size=en1_size)
        if "branches" in overrides:
            overrides["branches"] = tuple(overrides["branches"])
        return dataclasses.replace(job, **overrides)

    def _set_job(self, job: poolwork.Job) -> None:
        self._job = job
        self._job_line = json_line({"id": None, "method": "mining.notify",
                                    "params": job.params()})
        self._counters["jobs"] += 1

    def current_job(self) -> poolwork.Job:
        """The job new connections get; made on first use."""
        with self._lock:
            if self._job is None:
                self._set_job(self._make_job(None, {}))
            return self._job

    def current_job_line(self) -> bytes:
        """The current job's notify line exactly as it is sent."""
        with self._lock:
            self.current_job()
            return self._job_line

    def new_job(self, clean: bool | None = None, *, conn: int | None = None,
                **overrides: Any) -> poolwork.Job:
        """Make a fresh job (fields overridable: job_id, prevhash, coinb1, coinb2,
        branches, version, nbits, ntime), make it current and send it."""
        with self._lock:
            self._set_job(self._make_job(clean, overrides))
            job, line = self._job, self._job_line
        self._deliver(line, conn)
        return job

    def resend_job(self, conn: int | None = None) -> int:
        """Send the current job's notify again, byte for byte."""
        return self._deliver(self.current_job_line(), conn)

    # -- sending while running ---------------------------------------------------

    def _targets(self, conn: int | None,
                 only: Callable[[Connection], bool] | None) -> list[Connection]:
        with self._lock:
            if conn is not None:
                found = [self._connections[conn]] if conn in self._connections else []
            else:
                found = [c for c in self._connections.values()
                         if c.ready and not c.quiet and not c.finished]
            return [c for c in found if only is None or only(c)]

    def _deliver(self, action: Any, conn: int | None, wait: float = 10.0,
                 only: Callable[[Connection], bool] | None = None) -> int:
        """Hand an action to the target connections (`conn`, or every connection
        past its handshake that is not silent after it, narrowed by `only`)
        and wait until each has carried it out."""
        targets = self._targets(conn, only)
        done = [c.enqueue(action) for c in targets]
        deadline = time.monotonic() + wait
        for event in done:
            event.wait(max(0.0, deadline - time.monotonic()))
        return len(targets)

    def send_raw(self, data: bytes, conn: int | None = None) -> int:
        """Send bytes verbatim; returns the number of connections reached."""
        return self._deliver(bytes(data), conn)

    def send_json(self, obj: Any, conn: int | None = None) -> int:
        return self._deliver(json_line(obj), conn)

    def send_set_difficulty(self, value: Any, conn: int | None = None) -> int:
        """Any JSON value.  A value the miner takes as a difficulty (finite and
        positive) also becomes the difficulty that later connections are given."""
        if conn is None and poolwork.miner_difficulty(value) is not None:
            self.configure(difficulty=value)
        return self.send_json({"id": None, "method": "mining.set_difficulty", "params": [value]},
                              conn)

    def send_notify(self, params: list, conn: int | None = None) -> int:
        """A notify with arbitrary params (invalid ones included); it does not
        become the current job."""
        return self.send_json({"id": None, "method": "mining.notify", "params": params}, conn)

    def send_set_extranonce(self, extranonce1: Any, extranonce2_size: Any = OMIT,
                            conn: int | None = None) -> int:
        """Only to clients whose mining.extranonce.subscribe the pool answered
        with true, unless `set_extranonce_unsubscribed` is set."""
        params = [extranonce1] + ([] if extranonce2_size is OMIT else [extranonce2_size])
        line = json_line({"id": None, "method": "mining.set_extranonce", "params": params})
        everyone = self._config.set_extranonce_unsubscribed
        return self._deliver(line, conn, only=lambda c: everyone or c.info.extranonce_subscribed)

    def send_set_version_mask(self, mask: Any, conn: int | None = None) -> int:
        """mining.set_version_mask; `mask` is any JSON value (normally 8 hex digits)."""
        return self.send_json({"id": None, "method": "mining.set_version_mask",
                               "params": [mask]}, conn)

    def send_client_reconnect(self, params: Iterable[Any] = (), conn: int | None = None, *,
                              close_after: float | None = None,
                              drop_next_share: bool = False) -> int:
        """client.reconnect with [] or [host, port, wait] (port a number or a
        string).  `close_after` closes the connection that many seconds later;
        `drop_next_share` leaves the next share unanswered and closes, as a
        pool treats a client that ignores the request.  The connection that
        follows it (to the same or another Pool in this process) records
        `redirected_from`."""
        params = tuple(params)
        if params:
            _check_loopback_name(params[0])
        return self._deliver(Reconnect(params, close_after, drop_next_share), conn)

    def _expect_redirect(self, conn_id: int, params: list) -> None:
        port, wait = self.port, 0.0
        if len(params) > 1:
            try:
                port = int(params[1])
            except (TypeError, ValueError):
                return          # a port the client cannot follow
        if len(params) > 2:
            number = poolwork.miner_number(params[2])
            wait = number if number is not None and 0 < number < 3600 else 0.0
        _expect_redirect(port, self.port, conn_id, wait)

    def send_show_message(self, text: Any, conn: int | None = None) -> int:
        return self.send_json({"id": None, "method": "client.show_message", "params": [text]},
                              conn)

    def send_ping(self, msg_id: Any = OMIT, conn: int | None = None) -> Any:
        """mining.ping as a request (an id, by default a fresh number from
        1001 on; None makes it a notification).  Returns the id; the
        client's answers land in ConnectionInfo.ping_replies."""
        if msg_id is OMIT:
            with self._lock:
                self._ping_seq += 1
                msg_id = self._ping_seq
        self._deliver(Ping(msg_id), conn)
        return msg_id

    def stop_reading(self, conn: int | None = None) -> int:
        """The connection(s) stop reading their sockets from now on (see
        StopReading); set receive_buffer at start for a quick fill."""
        return self._deliver(StopReading(), conn)

    def close_connections(self, conn: int | None = None, reset: bool = False) -> int:
        """Close one connection or all open ones (also those still in the handshake)."""
        if conn is None:
            with self._lock:
                ids = [c.id for c in self._connections.values() if not c.finished]
            return sum(self._deliver(Close(reset), i) for i in ids)
        return self._deliver(Close(reset), conn)

    def force_replies(self, replies: Iterable[Any], repeat: bool = False) -> None:
        """Answer the next submits with these replies (names of FORCED_REPLIES,
        body dicts, or raw bytes); then normal verification replies resume."""
        self.configure(forced_replies=tuple(replies), forced_replies_repeat=repeat)

    def _next_forced_reply(self) -> Any:
        with self._lock:
            if not self._forced and self._config.forced_replies_repeat and self._forced_all:
                self._forced.extend(self._forced_all)
            if not self._forced:
                return None
            self._counters["forced_replies"] += 1
            return self._forced.popleft()

    # -- bookkeeping -------------------------------------------------------------

    def _count(self, **increments: int) -> None:
        with self._changed:
            for name, n in increments.items():
                self._counters[name] += n
            self._changed.notify_all()

    def _log(self, conn: int | None, kind: str, data: bytes | None = None, **detail: Any) -> None:
        with self._changed:
            self._seq += 1
            event = Event(self._seq, time.time(), conn, kind, data, detail)
            self._events.append(event)
            self._changed.notify_all()
        hook = self._config.on_event
        if hook is not None:
            hook(event)

    def _record_share(self, share: ShareRecord) -> None:
        counter = _VERDICT_COUNTERS[share.verdict]
        with self._changed:
            self._shares.append(share)
            self._counters[counter] += 1
            if share.verdict not in (ACCEPTED, DUPLICATE):
                self._counters["rejected"] += 1
            if share.block and share.verdict == ACCEPTED:
                self._counters["blocks"] += 1
            if share.verdict == ACCEPTED and share.matched == "network":
                self._counters["network_only"] += 1
            if share.verdict == ACCEPTED and share.version_bits is not None:
                self._counters["version_rolled"] += 1
            if share.dropped:
                self._counters["dropped"] += 1
        self._log(share.conn, "share", share.line, verdict=share.verdict, job=share.job_id,
                  nonce=share.nonce, digest=share.digest, forced=share.forced)

    # -- reading back ------------------------------------------------------------

    @property
    def stats(self) -> PoolStats:
        with self._lock:
            return PoolStats(**self._counters)

    def events(self, kind: str | None = None, conn: int | None = None) -> list[Event]:
        with self._lock:
            return [e for e in self._events
                    if (kind is None or e.kind == kind) and (conn is None or e.conn == conn)]

    def received_lines(self, conn: int | None = None) -> list[bytes]:
        return [e.data for e in self.events("recv", conn)]

    def shares(self, verdict: str | None = None, conn: int | None = None) -> list[ShareRecord]:
        with self._lock:
            return [s for s in self._shares
                    if (verdict is None or s.verdict == verdict) and (conn is None or s.conn == conn)]

    def connections(self) -> list[ConnectionInfo]:
        with self._lock:
            return [c.info for c in self._connections.values()]

    def connection(self, conn: int) -> ConnectionInfo:
        with self._lock:
            return self._connections[conn].info

    def wait_for(self, predicate: Callable[[], bool], timeout: float = 10.0) -> bool:
        """Wait until predicate() is true (re-checked on every pool event and at
        least every 50 ms); False when the timeout ran out first."""
        deadline = time.monotonic() + timeout
        with self._changed:
            while True:
                if predicate():
                    return True
                remaining = deadline - time.monotonic()
                if remaining <= 0:
                    return False
                self._changed.wait(min(remaining, 0.05))


# ---------------------------------------------------------------------------
# Command line


def _parse_args(argv: list[str] | None) -> argparse.Namespace:
    ap = argparse.ArgumentParser(
        description="Run the VornPool Stratum test pool on loopback until SIGTERM/SIGINT "
                    "or --duration; the last line printed is the share summary.")
    ap.add_argument("--host", default="127.0.0.1", help="127.0.0.1 or ::1")
    ap.add_argument("--port", type=int, default=0, help="0 picks a free port")
    ap.add_argument("--port-file", help="write the bound port here once listening")
    ap.add_argument("--tls", action="store_true", help="serve TLS with a fresh test CA")
    ap.add_argument("--tls-cert", default="localhost",
                    choices=["localhost", "ip", "wrong_name", "partial_wildcard", "self_signed"],
                    help="which test certificate to serve (default: localhost)")
    ap.add_argument("--tls-dir", help="make the TLS files here and keep them")
    ap.add_argument("--ca-file", help="copy the test CA certificate here (for --tls-ca)")
    ap.add_argument("--difficulty", type=float, default=PoolConfig.difficulty)
    ap.add_argument("--job-interval", type=float, default=PoolConfig.job_interval,
                    help="seconds between new jobs, 0 for none")
    ap.add_argument("--duration", type=float, help="stop after this many seconds")
    ap.add_argument("--verdict-file", help="also write the summary line here")
    ap.add_argument("--verbose", action="store_true", help="log connections and shares to stderr")
    return ap.parse_args(argv)


def _print_event(event: Event) -> None:
    if event.kind == "share":
        d = event.detail
        print(f"pool: conn {event.conn} share job={d['job']} nonce={d['nonce']} "
              f"{d['verdict']}{' (forced reply)' if d['forced'] else ''}", file=sys.stderr)
    elif event.kind in ("connect", "close", "tls", "tls_error", "refused"):
        print(f"pool: conn {event.conn} {event.kind} {event.detail}", file=sys.stderr)


def _write_atomically(path: str, text: str) -> None:
    tmp = f"{path}.tmp{os.getpid()}"
    with open(tmp, "w", encoding="ascii") as f:
        f.write(text)
    os.replace(tmp, path)


def main(argv: list[str] | None = None) -> int:
    args = _parse_args(argv)
    stop = threading.Event()
    for sig in (signal.SIGTERM, signal.SIGINT):
        signal.signal(sig, lambda *_: stop.set())
    tls_dir, own_dir, tls = None, False, None
    if args.tls:
        import certs
        tls_dir = args.tls_dir or tempfile.mkdtemp(prefix="vornpool-tls-")
        own_dir = args.tls_dir is None
        os.makedirs(tls_dir, exist_ok=True)
        pki = certs.make_test_pki(tls_dir)
        tls = getattr(pki, args.tls_cert)
        if args.ca_file:
            shutil.copyfile(pki.ca_cert, args.ca_file)
    config = PoolConfig(host=args.host, port=args.port, tls=tls, difficulty=args.difficulty,
                        job_interval=args.job_interval or None,
                        on_event=_print_event if args.verbose else None)
    try:
        with Pool(config) as pool:
            print(f"pool: listening on {pool.hostport}{' (TLS)' if tls else ''}",
                  file=sys.stderr, flush=True)
            if args.port_file:
                _write_atomically(args.port_file, f"{pool.port}\n")
            deadline = None if args.duration is None else time.monotonic() + args.duration
            while not stop.is_set() and (deadline is None or time.monotonic() < deadline):
                stop.wait(0.1)
            summary = pool.stats.summary()
    finally:
        if own_dir and tls_dir:
            shutil.rmtree(tls_dir, ignore_errors=True)
    if args.verdict_file:
        _write_atomically(args.verdict_file, summary + "\n")
    print(summary, flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
