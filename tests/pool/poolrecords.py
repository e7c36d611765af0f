"""The test pool's configuration and the records it keeps.

A test scripts the pool through `PoolConfig` (fixed before a connection
starts, changeable while running with `Pool.configure`) and reads back what
happened through the frozen records here: `PoolStats`, `ConnectionInfo`,
`ShareRecord` and `Event`.  Records are snapshots handed out under the pool's
lock, so a test thread can keep and compare them freely.
"""
from __future__ import annotations

import json
from dataclasses import dataclass, field
from typing import Any, Callable, Union


class _Omit:
    """Marks a field to leave out of a message (e.g. the extranonce2 size)."""

    def __repr__(self) -> str:
        return "OMIT"


OMIT: Any = _Omit()


# ---------------------------------------------------------------------------
# Scripted actions: what a connection does at a chosen moment


@dataclass(frozen=True)
class Pause:
    seconds: float


@dataclass(frozen=True)
class Close:
    """Close the connection; `reset` sends a TCP reset instead of a FIN."""

    reset: bool = False


@dataclass(frozen=True)
class Trickle:
    """Send `data` one byte at a time with `delay` seconds between bytes."""

    data: bytes
    delay: float = 0.05


# bytes are sent verbatim (include the line feed yourself).
Action = Union[bytes, Pause, Close, Trickle]

# The moments at which `PoolConfig.inject` actions run, in connection order.
MOMENTS = ("connect", "before_subscribe_reply", "after_subscribe_reply",
           "after_authorize_reply", "after_first_job")


def json_line(obj: Any) -> bytes:
    """A compact JSON line as pools send them."""
    return json.dumps(obj, separators=(",", ":")).encode() + b"\n"


def oversized_line(length: int) -> bytes:
    """A valid JSON notification of exactly `length` bytes before its line feed."""
    head, tail = b'{"id":null,"method":"client.show_message","params":["', b'"]}'
    pad = length - len(head) - len(tail)
    if pad < 0:
        raise ValueError(f"an oversized line needs at least {len(head) + len(tail)} bytes")
    return head + b"x" * pad + tail + b"\n"


# Lines a robust client must survive without losing the connection.
MALFORMED_LINES: tuple[bytes, ...] = (
    b"{this is not json\n",
    b'{"id":null,"method":"mining.notify","params":["1",\n',
    b"\x00\x00\x00\n",
    b"\xff\xfe\xc3\x28{}\n",
    b"[1,2,3]\n",
    b"null\n",
    b"\n",
)


# ---------------------------------------------------------------------------
# Share verdicts and replies

ACCEPTED = "accepted"
LOW_DIFFICULTY = "low_difficulty"
DUPLICATE = "duplicate"
STALE = "stale"
MALFORMED = "malformed"
UNAUTHORIZED = "unauthorized"

# The Stratum error triple the pool answers with for each rejected verdict.
VERDICT_ERRORS: dict[str, list] = {
    STALE: [21, "Job not found", None],
    DUPLICATE: [22, "Duplicate share", None],
    LOW_DIFFICULTY: [23, "Low difficulty share", None],
    MALFORMED: [20, "Other/Unknown", None],
    UNAUTHORIZED: [24, "Unauthorized worker", None],
}

# Named bodies for forced submit replies; the request's id is added.
FORCED_REPLIES: dict[str, dict] = {
    "accept": {"result": True, "error": None},
    "stale": {"result": None, "error": [21, "Job not found", None]},
    "duplicate": {"result": None, "error": [22, "Duplicate share", None]},
    "low": {"result": None, "error": [23, "Low difficulty share", None]},
    "other": {"result": None, "error": [20, "Other/Unknown", None]},
    "error_object": {"result": None, "error": {"code": 23, "message": "Low difficulty share"}},
    "false_null": {"result": False, "error": None},
    "null": {"result": None, "error": None},
}

# A forced reply: a FORCED_REPLIES name, a body dict (id added), or raw bytes.
ForcedReply = Union[str, dict, bytes]


# ---------------------------------------------------------------------------
# Configuration


@dataclass(frozen=True)
class PoolConfig:
    """Everything a test can script.  Defaults give a well-behaved pool."""

    # Listening.  Only loopback addresses are accepted.
    host: str = "127.0.0.1"
    port: int = 0
    tls: Any = None                       # a certs.CertPair or (cert_path, key_path)
    tls_handshake_timeout: float = 10.0

    # Subscribe reply: [subscriptions, extranonce1, extranonce2_size].
    extranonce1: Any = None               # None: a fresh 8-digit value per connection
    extranonce2_size: Any = 4             # any JSON value, or OMIT to leave it out
    subscribe_reply_raw: bytes | None = None   # sent verbatim instead of the reply
    silent: bool = False                  # never answer the subscribe

    # Authorize reply.
    authorize_result: Any = True
    authorize_error: Any = None
    authorize_reply_raw: bytes | None = None

    # Work.  difficulty None sends no set_difficulty at all.
    difficulty: Any = 0.0005
    miner_start_difficulty: float = 1.0   # what the miner assumes before any set_difficulty
    # Lines sent between the subscribe reply and the authorize reply: first the
    # set_difficulty and the notify, then copies of the set_difficulty.  The
    # default 2 is the order of pools that push work before answering the
    # authorize; 0 answers the authorize first; above 32 overflows what the
    # client sets aside while it waits for a reply.
    early_notifications: int = 2
    job_interval: float | None = 30.0     # seconds between new jobs; None: no new jobs
    clean_jobs: bool = True
    version: str = "20000000"
    nbits: str = "1d00ffff"
    merkle_branches: int = 3
    start_height: int = 840_000
    coinbase_tag: bytes = b"/vornpool/"
    payout_program: bytes = bytes.fromhex("ddf9d03b03ab93e9f0768d434825656f141275ad")
    seed: int | None = None               # makes job contents and extranonce1 repeatable

    # Share judging.
    stale_grace: float = 2.0              # a replaced job still counts this long
    extranonce_grace: float = 10.0        # the old extranonce1 still counts this long
    forced_replies: tuple = ()            # ForcedReply items, one per submit, then normal
    forced_replies_repeat: bool = False   # cycle through forced_replies for ever

    # Faults.
    refuse: bool = False                  # close every connection right after accept
    close_after_seconds: float | None = None
    close_after_shares: int | None = None
    close_reset: bool = False             # those closes send a TCP reset (RST), not a FIN
    trickle_delay: float = 0.0            # seconds between bytes of everything sent
    inject: dict = field(default_factory=dict)   # moment -> list of Action

    # Bookkeeping.
    max_events: int = 100_000             # events and share records kept (oldest dropped)
    max_line: int = 1 << 20               # longest line accepted from a client
    on_event: Callable[["Event"], None] | None = None   # called for every event


# ---------------------------------------------------------------------------
# Records read back by tests


@dataclass(frozen=True)
class Event:
    """One thing that happened.  Kinds: listen, connect, refused, tls, tls_error,
    recv, send, bad_line, share, silent, close."""

    seq: int
    time: float
    conn: int | None
    kind: str
    data: bytes | None = None
    detail: dict = field(default_factory=dict)


@dataclass(frozen=True)
class ShareRecord:
    conn: int
    time: float
    worker: str
    job_id: str
    en1: str               # extranonce1 hex the share verified with (or the current one)
    en2: str
    ntime: str
    nonce: str
    digest: str            # SHA-256d of the header, byte 0 first ("" when not hashed)
    verdict: str           # ACCEPTED, LOW_DIFFICULTY, DUPLICATE, STALE, MALFORMED, UNAUTHORIZED
    error_code: int | None
    difficulty: float | None   # the difficulty the verdict was judged against
    matched: str | None    # "current", "previous" or "network" for an accepted share
    block: bool            # the digest also meets the network target
    en1_previous: bool     # verified only with the extranonce1 before a set_extranonce
    job_replaced: bool     # the job had been replaced, but within stale_grace
    ntime_rolled: bool     # ntime differs from the job's
    exact_form: bool       # the line is byte for byte the miner's submit format
    forced: bool           # the reply was a forced one
    line: bytes            # the submit line as received, without its line feed
    reply: bytes           # the reply line as sent


@dataclass(frozen=True)
class ConnectionInfo:
    conn: int
    peer: str
    opened: float
    closed: float | None = None
    close_reason: str | None = None
    tls: bool = False
    tls_version: str | None = None
    sni: str | None = None        # the server name the client sent, None without SNI
    sni_seen: bool = False        # the server-name callback ran
    tls_error: str | None = None
    extranonce1: str | None = None     # what the client believes after the lines sent
    extranonce2_size: int | None = None   # bytes the client's workers use
    difficulty: float | None = None
    handshake_ok: bool | None = None   # whether the lines sent make the client's handshake pass
    subscribe_line: bytes | None = None
    subscribe_exact: bool = False
    user_agent: str | None = None
    authorize_line: bytes | None = None
    authorize_exact: bool = False
    worker: str | None = None
    password: str | None = None
    authorized: bool = False           # the pool answered the authorize with true
    lines_received: int = 0
    lines_sent: int = 0
    submits: int = 0


@dataclass(frozen=True)
class PoolStats:
    connections: int = 0      # accepted sockets, refused ones included
    refused: int = 0
    closed: int = 0
    tls_ok: int = 0
    tls_failed: int = 0
    lines_received: int = 0
    bad_lines: int = 0        # received lines that are not a JSON object
    subscribes: int = 0
    authorizes: int = 0
    submits: int = 0
    verified: int = 0         # shares the pool's own check accepted
    rejected: int = 0         # every other verdict except duplicate
    duplicate: int = 0
    stale: int = 0
    low_difficulty: int = 0
    malformed: int = 0
    unauthorized: int = 0
    blocks: int = 0
    forced_replies: int = 0
    jobs: int = 0             # jobs made by the pool
    notifies_sent: int = 0

    def summary(self) -> str:
        return (f"pool: shares verified={self.verified} rejected={self.rejected} "
                f"duplicate={self.duplicate}")
