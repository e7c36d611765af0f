"""A tiny Stratum client that speaks to the test pool the way the miner does.

The pool's self-tests use it instead of the miner binary: it sends the miner's
exact configure, subscribe, authorize, suggest_difficulty,
extranonce.subscribe and submit lines (submit ids counting up from 100), and
can brute-force a share at a very low difficulty with the pool's own header
code.  Every read has a timeout, and every write loop stops by itself.
"""
from __future__ import annotations

import json
import socket
import ssl
import time
from dataclasses import dataclass, field
from typing import Any

import poolwork
from minerview import CLIENT_VERSION_MASK
from poolshares import CONFIGURE_LINE, EXTRANONCE_SUBSCRIBE_LINE, FIRST_SUBMIT_ID

SUBSCRIBE = b'{"id":1,"method":"mining.subscribe","params":["vornminer/1.1.0"]}\n'
CONFIGURE = CONFIGURE_LINE + b"\n"
EXTRANONCE_SUBSCRIBE = EXTRANONCE_SUBSCRIBE_LINE + b"\n"


def submit_line(worker: str, job_id: str, en2_hex: str, ntime: str, nonce: int,
                submit_id: int = FIRST_SUBMIT_ID, version_bits: int | None = None) -> bytes:
    bits = "" if version_bits is None else ',"%08x"' % version_bits
    return ('{"id":%d,"method":"mining.submit","params":["%s","%s","%s","%s","%08x"%s]}\n'
            % (submit_id, worker, job_id, en2_hex, ntime, nonce, bits)).encode()


def suggest_line(number_text: str) -> bytes:
    return ('{"id":4,"method":"mining.suggest_difficulty","params":[%s]}\n'
            % number_text).encode()


@dataclass
class Session:
    """What the client learnt in the handshake."""

    extranonce1: str
    extranonce2_size: int
    subscribe_reply: dict
    authorize_reply: dict
    notifications: list[dict] = field(default_factory=list)   # in the order received
    configure_reply: dict | None = None
    version_mask: int | None = None       # granted mask ANDed with the request

    def latest(self, method: str) -> dict | None:
        for msg in reversed(self.notifications):
            if msg.get("method") == method:
                return msg
        return None


class StratumClient:
    def __init__(self, host: str, port: int, *, tls: ssl.SSLContext | None = None,
                 server_hostname: str | None = None, timeout: float = 5.0,
                 send_buffer: int | None = None):
        family = socket.AF_INET6 if ":" in host else socket.AF_INET
        sock = socket.socket(family, socket.SOCK_STREAM)
        if send_buffer is not None:     # before connect, like the receive side's
            sock.setsockopt(socket.SOL_SOCKET, socket.SO_SNDBUF, send_buffer)
        sock.settimeout(timeout)
        try:
            sock.connect((host, port))
            self.sock: Any = (tls.wrap_socket(sock, server_hostname=server_hostname or host)
                              if tls is not None else sock)
        except BaseException:
            sock.close()
            raise
        self._buf = b""
        self.timeout = timeout
        self.next_submit_id = FIRST_SUBMIT_ID

    def close(self) -> None:
        self.sock.close()

    def __enter__(self) -> "StratumClient":
        return self

    def __exit__(self, *exc: Any) -> None:
        self.close()

    def send(self, data: bytes) -> None:
        self.sock.sendall(data)

    def read_line(self, timeout: float | None = None) -> bytes:
        """The next line without its line feed; b"" when the pool closed."""
        deadline = time.monotonic() + (timeout or self.timeout)
        while b"\n" not in self._buf:
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                raise TimeoutError("no line from the pool in time")
            self.sock.settimeout(remaining)
            chunk = self.sock.recv(65536)
            if not chunk:
                return b""
            self._buf += chunk
        line, self._buf = self._buf.split(b"\n", 1)
        return line

    def read_json(self, timeout: float | None = None) -> dict:
        line = self.read_line(timeout)
        if not line:
            raise ConnectionError("pool closed the connection")
        return json.loads(line)

    def nothing_within(self, seconds: float) -> bool:
        """True when no byte arrives for `seconds` (and the pool stays open)."""
        if self._buf:
            return False
        self.sock.settimeout(seconds)
        try:
            self._buf += self.sock.recv(1)
        except (socket.timeout, TimeoutError):
            return True
        return False

    def read_reply(self, kept: list[dict]) -> dict:
        """The next line without a method; notifications before it go to `kept`,
        as the miner sets them aside while it waits for a reply."""
        while True:
            msg = self.read_json()
            if not isinstance(msg.get("method"), str):
                return msg
            kept.append(msg)

    def handshake(self, worker: str = "wallet.worker", password: str = "x", *,
                  version_rolling: bool = False) -> Session:
        """Configure (with version_rolling), subscribe and authorize as the
        miner does; once authorized, read on until a mining.notify has arrived."""
        kept: list[dict] = []
        configure = mask = None
        if version_rolling:
            self.send(CONFIGURE)
            configure = self.read_reply(kept)
            result = configure.get("result")
            granted = result.get("version-rolling.mask") if isinstance(result, dict) else None
            if (isinstance(result, dict) and result.get("version-rolling") is True
                    and poolwork.is_hex(granted, 8)):
                mask = int(granted, 16) & CLIENT_VERSION_MASK or None
        self.send(SUBSCRIBE)
        sub = self.read_reply(kept)
        self.send(('{"id":2,"method":"mining.authorize","params":["%s","%s"]}\n'
                   % (worker, password)).encode())
        auth = self.read_reply(kept)
        result = sub["result"]
        size = (poolwork.extranonce2_size(result[2]) if len(result) > 2
                else poolwork.DEFAULT_EXTRANONCE2_SIZE)
        session = Session(extranonce1=result[1], extranonce2_size=size or 0,
                          subscribe_reply=sub, authorize_reply=auth, notifications=kept,
                          configure_reply=configure, version_mask=mask)
        while auth.get("result") is True and session.latest("mining.notify") is None:
            session.notifications.append(self.read_json())
        return session

    def request(self, line: bytes, kept: list[dict] | None = None) -> dict:
        """Send one request line and return the next reply."""
        self.send(line)
        return self.read_reply([] if kept is None else kept)

    def submit(self, worker: str, job_id: str, en2_hex: str, ntime: str, nonce: int,
               version_bits: int | None = None) -> dict:
        """A submit with the next id; the reply to it (notifications skipped)."""
        submit_id, self.next_submit_id = self.next_submit_id, self.next_submit_id + 1
        return self.request(submit_line(worker, job_id, en2_hex, ntime, nonce, submit_id,
                                        version_bits))

    def write_until_blocked(self, chunk: bytes, max_bytes: int, seconds: float) -> tuple[int, bool]:
        """Write `chunk` again and again without blocking until the socket
        would block, `max_bytes` went out or `seconds` passed; returns (bytes
        written, whether a write would block)."""
        self.sock.setblocking(False)
        written, deadline = 0, time.monotonic() + seconds
        try:
            while written < max_bytes and time.monotonic() < deadline:
                try:
                    written += self.sock.send(chunk)
                except (BlockingIOError, ssl.SSLWantWriteError):
                    # The kernel may free a little room as segments move;
                    # blocked means still no room a moment later.
                    time.sleep(0.05)
                    try:
                        written += self.sock.send(chunk)
                    except (BlockingIOError, ssl.SSLWantWriteError):
                        return written, True
            return written, False
        finally:
            self.sock.settimeout(self.timeout)


def find_nonce(params: list, en1_hex: str, en2_hex: str, difficulty: float,
               want: bool = True, limit: int = 1 << 20, version: int | None = None) -> int:
    """The first nonce whose share meets (want=True) or misses (want=False) the
    difficulty's target for this notify; brute force, so keep difficulty tiny."""
    work = poolwork.decode_notify_params(params)
    if work is None:
        raise ValueError("the notify does not decode")
    target = poolwork.target_from_difficulty(difficulty)
    en1, en2 = bytes.fromhex(en1_hex), bytes.fromhex(en2_hex)
    for nonce in range(limit):
        digest = poolwork.share_digest(work, en1, en2, work.ntime, nonce, version)
        if poolwork.meets(digest, target) == want:
            return nonce
    raise RuntimeError(f"no suitable nonce below {limit}")
