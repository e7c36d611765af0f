"""The test pool's model of the client on one connection.

A share can only be judged against what the client knew when it mined it: its
extranonce, its share difficulty, the jobs it had.  `MinerView` derives that
from the exact bytes the pool sent, in order, with the client's own rules for
reading them, so scripted raw lines and overridden replies count exactly like
the pool's ordinary messages.  Only the connection's thread touches a view.
"""
from __future__ import annotations

import json
import time
from collections import OrderedDict
from dataclasses import dataclass
from typing import Any

import poolwork

# The client drops lines longer than this without parsing them.
CLIENT_LINE_LIMIT = 8191
# Notifications the client sets aside while it waits for one handshake reply.
CLIENT_MAX_EARLY_NOTIFICATIONS = 32
# Jobs remembered per connection for judging late shares.
MAX_JOBS_KEPT = 64


@dataclass(frozen=True)
class Extranonce:
    en1: bytes
    en2_size: int     # bytes of extranonce2 the client's workers use

    @property
    def en1_hex(self) -> str:
        return self.en1.hex()


@dataclass
class SentJob:
    work: poolwork.Work
    sent_at: float
    replaced_at: float | None = None


class MinerView:
    """The client's state as it follows from the lines it was sent, in order.

    While waiting for the subscribe reply and then the authorize reply, the
    client sets aside lines that carry a method (notifications), at most
    CLIENT_MAX_EARLY_NOTIFICATIONS before each reply, and takes the first other
    line as the reply.  The notifications set aside take effect after the
    handshake, before any later line.  Only the connection's thread touches this.
    """

    def __init__(self, start_difficulty: float, extranonce_grace: float):
        self.lines = 0
        self._partial = b""
        self.stage = "subscribe"          # -> "authorize" -> "running", or "failed"
        self._early = 0
        self._kept: list[dict] = []
        self.declared_en2 = 4
        self.extranonce: Extranonce | None = None
        self.previous: tuple[Extranonce, float] | None = None   # (old, valid until)
        self.difficulty = start_difficulty
        self.previous_difficulty: float | None = None
        self.jobs: OrderedDict[str, SentJob] = OrderedDict()
        self._grace = extranonce_grace

    @property
    def handshake_ok(self) -> bool | None:
        return {"running": True, "failed": False}.get(self.stage)

    def observe(self, data: bytes) -> None:
        self._partial += data
        *complete, self._partial = self._partial.split(b"\n")
        for line in complete:
            self.lines += 1
            self._line(line)

    def _line(self, line: bytes) -> None:
        oversized = len(line) > CLIENT_LINE_LIMIT
        msg = None if oversized else parse_line(line)
        is_notification = isinstance(msg, dict) and isinstance(msg.get("method"), str)
        if self.stage == "running":
            if is_notification:
                self._notification(msg.get("method"), msg.get("params"))
        elif self.stage in ("subscribe", "authorize"):
            if oversized:
                self.stage = "failed"
            elif is_notification:
                self._early += 1
                self._kept.append(msg)
                if self._early > CLIENT_MAX_EARLY_NOTIFICATIONS:
                    self.stage = "failed"
            else:
                self._early = 0
                self._reply(msg)

    def _reply(self, msg: Any) -> None:
        if self.stage == "subscribe":
            self.stage = "authorize" if self._subscribe_reply(msg) else "failed"
        elif isinstance(msg, dict) and msg.get("result") is True:
            self.stage = "running"
            for kept in self._kept:
                self._notification(kept.get("method"), kept.get("params"))
            self._kept = []
        else:
            self.stage = "failed"

    def _subscribe_reply(self, msg: Any) -> bool:
        result = msg.get("result") if isinstance(msg, dict) else None
        if not isinstance(result, list) or len(result) < 2:
            return False
        if len(result) > 2:
            self.declared_en2 = poolwork.miner_int(result[2])
        if not poolwork.is_hex(result[1], 8):
            return False
        self.extranonce = Extranonce(bytes.fromhex(result[1]),
                                     poolwork.worker_en2_size(self.declared_en2))
        return True

    def _notification(self, method: Any, params: Any) -> None:
        if method == "mining.notify":
            work = poolwork.decode_notify_params(params)
            if work is not None:
                self._add_job(work, clean=len(params) > 8 and params[8] is True)
        elif method == "mining.set_difficulty":
            if isinstance(params, list) and params:
                value = poolwork.miner_number(params[0])
                if value is not None and value > 0:
                    self.previous_difficulty, self.difficulty = self.difficulty, value
        elif method == "mining.set_extranonce":
            if isinstance(params, list) and params and poolwork.is_hex(params[0], 8):
                if len(params) > 1:
                    self.declared_en2 = poolwork.miner_int(params[1])
                if self.extranonce is not None:
                    self.previous = (self.extranonce, time.monotonic() + self._grace)
                self.extranonce = Extranonce(bytes.fromhex(params[0]),
                                             poolwork.worker_en2_size(self.declared_en2))

    def _add_job(self, work: poolwork.Work, clean: bool) -> None:
        now = time.monotonic()
        if work.job_id in self.jobs:
            self.jobs[work.job_id].work = work
            return
        if clean:
            for job in self.jobs.values():
                if job.replaced_at is None:
                    job.replaced_at = now
        self.jobs[work.job_id] = SentJob(work, now)
        while len(self.jobs) > MAX_JOBS_KEPT:
            self.jobs.popitem(last=False)

    def extranonce_candidates(self) -> list[tuple[Extranonce, bool]]:
        """(extranonce, is_previous) pairs a share may have been mined with."""
        out = [(self.extranonce, False)] if self.extranonce else []
        if self.previous and time.monotonic() <= self.previous[1]:
            out.append((self.previous[0], True))
        return out


def parse_line(line: bytes) -> Any:
    try:
        return json.loads(line)
    except ValueError:   # invalid JSON and invalid UTF-8 alike
        return None
