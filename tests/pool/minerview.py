"""The test pool's model of the client on one connection.

A share can only be judged against what the client knew when it mined it: its
extranonce, its share difficulty, its version-rolling mask, the jobs it had.
`MinerView` derives that from the exact bytes the pool sent, in order, with
the client's own rules for reading them, so scripted raw lines and overridden
replies count exactly like the pool's ordinary messages.  The only thing it
learns from the client's side is whether the client asked for version rolling
(`client_sent_configure`), because that puts one more reply into the
handshake.  Only the connection's thread touches a view.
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
# The version bits the client asks to roll when it sends mining.configure.
CLIENT_VERSION_MASK = 0x1FFFE000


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
    clean: bool
    sent_at: float
    replaced_at: float | None = None
    # Earlier contents sent under the same id: (work, when it was replaced).
    earlier: tuple[tuple[poolwork.Work, float], ...] = ()


class MinerView:
    """The client's state as it follows from the lines it was sent, in order.

    The handshake is the configure reply (only when the client sent
    mining.configure, which is then its first request), the subscribe reply
    and the authorize reply.  While it waits for each, the client sets aside
    lines that carry a method (notifications), at most
    CLIENT_MAX_EARLY_NOTIFICATIONS before each reply, and takes the first
    other line as the reply.  The notifications set aside take effect after
    the handshake, before any later line.
    """

    def __init__(self, start_difficulty: float, extranonce_grace: float,
                 version_mask_grace: float = 10.0):
        self.lines = 0
        self._partial = b""
        # "configure" ->  "subscribe" -> "authorize" -> "running", or "failed"
        self.stage = "subscribe"
        self._replies = 0
        self._early = 0
        self._kept: list[dict] = []
        self.extranonce: Extranonce | None = None
        self.previous: tuple[Extranonce, float] | None = None   # (old, valid until)
        self.difficulty = start_difficulty
        self.previous_difficulty: float | None = None
        self.jobs: OrderedDict[str, SentJob] = OrderedDict()
        self.current_job: str | None = None
        self._grace = extranonce_grace
        # Version rolling: the mask the client asked for (None: it did not
        # ask), the mask in force (None: no rolling) and the one before it.
        self.requested_mask: int | None = None
        self.version_mask: int | None = None
        self.previous_mask: tuple[int, float] | None = None     # (old, valid until)
        self._mask_grace = version_mask_grace

    @property
    def handshake_ok(self) -> bool | None:
        return {"running": True, "failed": False}.get(self.stage)

    @property
    def rolling(self) -> bool:
        return self.version_mask is not None

    def client_sent_configure(self, requested_mask: int) -> None:
        """The client's first request was mining.configure: its reply comes
        before the subscribe reply."""
        if self.stage == "subscribe" and self._replies == 0:
            self.stage = "configure"
            self.requested_mask = requested_mask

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
        elif self.stage in ("configure", "subscribe", "authorize"):
            if oversized:
                self.stage = "failed"
            elif is_notification:
                self._early += 1
                self._kept.append(msg)
                if self._early > CLIENT_MAX_EARLY_NOTIFICATIONS:
                    self.stage = "failed"
            else:
                self._early = 0
                self._replies += 1
                self._reply(msg)

    def _reply(self, msg: Any) -> None:
        if self.stage == "configure":
            self._configure_reply(msg)
            self.stage = "subscribe"
        elif self.stage == "subscribe":
            self.stage = "authorize" if self._subscribe_reply(msg) else "failed"
        elif isinstance(msg, dict) and msg.get("result") is True:
            self.stage = "running"
            for kept in self._kept:
                self._notification(kept.get("method"), kept.get("params"))
            self._kept = []
        else:
            self.stage = "failed"

    def _configure_reply(self, msg: Any) -> None:
        """Rolling is on when the reply grants it with an 8-digit mask that
        leaves some bit of the client's request; any other reply (a refusal,
        an error, a pool that does not know the method) means no rolling, and
        the handshake goes on."""
        result = msg.get("result") if isinstance(msg, dict) else None
        if not isinstance(result, dict) or result.get("version-rolling") is not True:
            return
        mask = result.get("version-rolling.mask")
        if poolwork.is_hex(mask, 8) and int(mask, 16) & self.requested_mask:
            self.version_mask = int(mask, 16) & self.requested_mask

    def _subscribe_reply(self, msg: Any) -> bool:
        result = msg.get("result") if isinstance(msg, dict) else None
        if not isinstance(result, list) or len(result) < 2:
            return False
        size = (poolwork.extranonce2_size(result[2]) if len(result) > 2
                else poolwork.DEFAULT_EXTRANONCE2_SIZE)
        if size is None or not poolwork.valid_extranonce1(result[1]):
            return False
        self.extranonce = Extranonce(bytes.fromhex(result[1]), size)
        return True

    def _notification(self, method: Any, params: Any) -> None:
        if method == "mining.notify":
            work = poolwork.decode_notify_params(params)
            if work is not None:
                self._add_job(work, clean=len(params) > 8 and params[8] is True)
        elif method == "mining.set_difficulty":
            if isinstance(params, list) and params:
                value = poolwork.miner_difficulty(params[0])
                if value is not None:
                    self.previous_difficulty, self.difficulty = self.difficulty, value
        elif method == "mining.set_extranonce":
            self._set_extranonce(params)
        elif method == "mining.set_version_mask":
            if (self.rolling and isinstance(params, list) and params
                    and poolwork.is_hex(params[0], 8)):
                self.previous_mask = (self.version_mask, time.monotonic() + self._mask_grace)
                self.version_mask = int(params[0], 16) & self.requested_mask

    def _set_extranonce(self, params: Any) -> None:
        """[en1, size?] with the subscribe reply's rules; a size left out keeps
        the current one; anything unusable leaves everything as it was."""
        if not isinstance(params, list) or not params or self.extranonce is None:
            return
        size = self.extranonce.en2_size
        if len(params) > 1:
            size = poolwork.extranonce2_size(params[1])
        if size is None or not poolwork.valid_extranonce1(params[0]):
            return
        self.previous = (self.extranonce, time.monotonic() + self._grace)
        self.extranonce = Extranonce(bytes.fromhex(params[0]), size)

    def _add_job(self, work: poolwork.Work, clean: bool) -> None:
        """A notify identical to the job being mined (id and every field)
        changes nothing for the client; any other valid notify is a job it
        switches to, even under an id it has seen before."""
        now = time.monotonic()
        known = self.jobs.get(work.job_id)
        if (known is not None and work.job_id == self.current_job
                and (known.work, known.clean) == (work, clean)):
            return
        if clean:
            for job in self.jobs.values():
                if job.replaced_at is None:
                    job.replaced_at = now
        earlier: tuple = ()
        if known is not None:
            earlier = known.earlier
            if known.work != work:
                earlier += ((known.work, known.replaced_at or now),)
            del self.jobs[work.job_id]
        self.jobs[work.job_id] = SentJob(work, clean, now, earlier=earlier)
        self.current_job = work.job_id
        while len(self.jobs) > MAX_JOBS_KEPT:
            self.jobs.popitem(last=False)

    def extranonce_candidates(self) -> list[tuple[Extranonce, bool]]:
        """(extranonce, is_previous) pairs a share may have been mined with."""
        out = [(self.extranonce, False)] if self.extranonce else []
        if self.previous and time.monotonic() <= self.previous[1]:
            out.append((self.previous[0], True))
        return out

    def mask_candidates(self) -> list[tuple[int, bool]]:
        """(mask, is_previous) pairs a rolled share may have been mined with."""
        if self.version_mask is None:
            return []
        out = [(self.version_mask, False)]
        if self.previous_mask and time.monotonic() <= self.previous_mask[1]:
            out.append((self.previous_mask[0], True))
        return out


def parse_line(line: bytes) -> Any:
    try:
        return json.loads(line)
    except ValueError:   # invalid JSON and invalid UTF-8 alike
        return None
