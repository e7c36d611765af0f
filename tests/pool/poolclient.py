"""A tiny Stratum client that speaks to the test pool the way the miner does.

The pool's self-tests use it instead of the miner binary: it sends the miner's
exact subscribe, authorize and submit lines, and can brute-force a share at a
very low difficulty with the pool's own header code.  Every read has a timeout.
"""
from __future__ import annotations

import json
import socket
import ssl
import time
from dataclasses import dataclass, field
from typing import Any

import poolwork

SUBSCRIBE = b'{"id":1,"method":"mining.subscribe","params":["vornminer/1.1.0"]}\n'


def submit_line(worker: str, job_id: str, en2_hex: str, ntime: str, nonce: int) -> bytes:
    return ('{"id":100,"method":"mining.submit","params":["%s","%s","%s","%s","%08x"]}\n'
            % (worker, job_id, en2_hex, ntime, nonce)).encode()


@dataclass
class Session:
    """What the client learnt in the handshake."""

    extranonce1: str
    extranonce2_size: int
    subscribe_reply: dict
    authorize_reply: dict
    notifications: list[dict] = field(default_factory=list)   # in the order received

    def latest(self, method: str) -> dict | None:
        for msg in reversed(self.notifications):
            if msg.get("method") == method:
                return msg
        return None


class StratumClient:
    def __init__(self, host: str, port: int, *, tls: ssl.SSLContext | None = None,
                 server_hostname: str | None = None, timeout: float = 5.0):
        self.sock: Any = socket.create_connection((host, port), timeout=timeout)
        if tls is not None:
            self.sock = tls.wrap_socket(self.sock, server_hostname=server_hostname or host)
        self._buf = b""
        self.timeout = timeout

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

    def read_reply(self, kept: list[dict]) -> dict:
        """The next line without a method; notifications before it go to `kept`,
        as the miner sets them aside while it waits for a reply."""
        while True:
            msg = self.read_json()
            if not isinstance(msg.get("method"), str):
                return msg
            kept.append(msg)

    def handshake(self, worker: str = "wallet.worker", password: str = "x") -> Session:
        """Subscribe and authorize as the miner does; once authorized, read on
        until a mining.notify has arrived."""
        kept: list[dict] = []
        self.send(SUBSCRIBE)
        sub = self.read_reply(kept)
        self.send(('{"id":2,"method":"mining.authorize","params":["%s","%s"]}\n'
                   % (worker, password)).encode())
        auth = self.read_reply(kept)
        result = sub["result"]
        session = Session(extranonce1=result[1],
                          extranonce2_size=poolwork.worker_en2_size(
                              poolwork.miner_int(result[2]) if len(result) > 2 else 4),
                          subscribe_reply=sub, authorize_reply=auth, notifications=kept)
        while auth.get("result") is True and session.latest("mining.notify") is None:
            session.notifications.append(self.read_json())
        return session

    def submit(self, worker: str, job_id: str, en2_hex: str, ntime: str, nonce: int) -> dict:
        self.send(submit_line(worker, job_id, en2_hex, ntime, nonce))
        return self.read_json()


def find_nonce(params: list, en1_hex: str, en2_hex: str, difficulty: float,
               want: bool = True, limit: int = 1 << 20) -> int:
    """The first nonce whose share meets (want=True) or misses (want=False) the
    difficulty's target for this notify; brute force, so keep difficulty tiny."""
    work = poolwork.decode_notify_params(params)
    if work is None:
        raise ValueError("the notify does not decode")
    target = poolwork.target_from_difficulty(difficulty)
    en1, en2 = bytes.fromhex(en1_hex), bytes.fromhex(en2_hex)
    for nonce in range(limit):
        digest = poolwork.share_digest(work, en1, en2, work.ntime, nonce)
        if poolwork.meets(digest, target) == want:
            return nonce
    raise RuntimeError(f"no suitable nonce below {limit}")
