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


@dataclass(frozen=True)
class StopReading:
    """Stop reading the socket for good; the connection stays open and can
    still send.  What the client writes from then on fills the pool's
    receive window (see PoolConfig.receive_buffer) and then the client's
    send buffer."""


# bytes are sent verbatim (include the line feed yourself).
Action = Union[bytes, Pause, Close, Trickle, StopReading]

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

# A forced reply: a FORCED_REPLIES name, a body dict (the request's id added
# unless the dict has its own "id"), raw bytes, or a tuple of these sent one
# after another (e.g. two replies to one submit).
ForcedReply = Union[str, dict, bytes, tuple]

# Answers the pool can give to the extension requests.
VERSION_ROLLING_ANSWERS = ("grant", "refuse", "error", "unknown_method", "silent")
SIMPLE_ANSWERS = ("true", "error", "silent")
# What the pool does after reconnect_after_handshake's client.reconnect.
RECONNECT_THEN = ("close", "reset", "stay")

# Why a share was rejected, for ShareRecord.reason.
REASONS = {
    "unauthorized": "not authorized",
    "params": "params are not 5 strings (6 with version rolling)",
    "version_bits_unasked": "version bits without version rolling",
    "version_bits_text": "version bits are not 8 hex digits",
    "version_bits_mask": "version bits outside the mask",
    "job": "no such job",
    "job_replaced": "job replaced longer ago than the grace",
    "nonce": "nonce is not 8 hex digits",
    "ntime": "ntime is not 8 hex digits",
    "extranonce2": "extranonce2 length does not match",
    "low": "hash above the share target",
    "duplicate": "already accepted",
}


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
    silent_authorize: bool = False        # answer the subscribe, never the authorize

    # Silence and deafness.
    mute: bool = False                    # after connect (and TLS) send and answer nothing
    # The handshake replies only: no set_difficulty, no job before or after
    # the authorize reply, no answer to anything later, no broadcast jobs.
    # Sends that name the connection (conn=...) still go out.
    silent_after_handshake: bool = False
    stop_reading: str | None = None       # a MOMENTS name: stop reading right after it
    # SO_RCVBUF of the listening socket (accepted sockets inherit it); None
    # keeps the system's, except that stop_reading makes it 4096.
    receive_buffer: int | None = None

    # mining.configure (BIP 310 version rolling).
    version_rolling: str = "grant"        # one of VERSION_ROLLING_ANSWERS
    version_mask: Any = "1fffe000"        # the granted mask as sent (any JSON value)
    configure_error: Any = (20, "Other/Unknown", None)   # the error of "error"
    configure_reply_raw: bytes | None = None   # sent verbatim instead (b"": no reply)
    version_mask_grace: float = 10.0      # the mask before a set_version_mask still counts

    # mining.suggest_difficulty: the reply, and whether a set_difficulty of
    # the suggested value follows (at once, or after the authorize reply when
    # the suggestion came first).
    suggest_difficulty_reply: str = "true"    # one of SIMPLE_ANSWERS
    follow_suggested_difficulty: bool = False

    # mining.extranonce.subscribe, and who gets send_set_extranonce.
    extranonce_subscribe_reply: str = "true"  # one of SIMPLE_ANSWERS
    set_extranonce_unsubscribed: bool = False  # also to clients that did not subscribe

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

    # Sessions that never get work: right after the authorize reply, and with
    # no job before it, the pool closes (close_after_handshake), or sends
    # client.reconnect with these params ([] for none) and then closes,
    # resets or keeps the line open (reconnect_then "close", "reset",
    # "stay"), or sends only a mining.set_difficulty every so many seconds
    # (difficulty_every).
    close_after_handshake: bool = False
    reconnect_after_handshake: list | None = None
    reconnect_then: str = "close"
    difficulty_every: float | None = None

    # Faults.
    refuse: bool = False                  # close every connection right after accept
    close_after_seconds: float | None = None
    close_after_shares: int | None = None
    # After this many submits on a connection (each answered): send
    # client.reconnect with no params and close at once, as a pool does when
    # it restarts.
    reconnect_after_shares: int | None = None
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
    recv, send, bad_line, share, silent, stop_reading, reconnect_sent,
    redirected, client_reply, close."""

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
    submit_id: Any = None  # the request's id
    reason: str | None = None      # why it was rejected (a REASONS value)
    version_bits: str | None = None    # the sixth param as sent
    version: str | None = None     # header version hashed, 8 hex digits ("" when not hashed)
    version_mask: str | None = None    # the mask the share was judged with
    mask_previous: bool = False    # verified only with the mask before a set_version_mask
    dropped: bool = False          # not answered: the client ignored a client.reconnect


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
    # mining.configure: the line, what the client asked, what the pool
    # answered (a VERSION_ROLLING_ANSWERS name or "raw"), and the mask in
    # force as the client sees it (None: no rolling).
    configure_line: bytes | None = None
    configure_exact: bool = False
    version_rolling_asked: str | None = None    # the requested mask text
    version_rolling_min_bits: Any = None
    version_rolling_answer: str | None = None
    version_mask: str | None = None
    # mining.suggest_difficulty.
    suggest_line: bytes | None = None
    suggest_exact: bool = False
    suggest_text: str | None = None    # the number exactly as written
    suggested_difficulty: float | None = None
    suggest_before_authorize: bool = False
    # mining.extranonce.subscribe (answered true).
    extranonce_subscribe_line: bytes | None = None
    extranonce_subscribe_exact: bool = False
    extranonce_subscribed: bool = False
    # client.reconnect sent to this connection (their params), and where
    # this connection came from when it followed one: (pool port, conn).
    reconnects_sent: tuple = ()
    redirected_from: tuple[int, int] | None = None
    # mining.ping ids sent, and the client's lines answering one of them.
    pings_sent: tuple = ()
    ping_replies: tuple[bytes, ...] = ()
    client_replies: int = 0            # lines from the client without a method
    reading_stopped: bool = False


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
    network_only: int = 0     # accepted only as block candidates below the share target
    version_rolled: int = 0   # accepted shares that carried version bits
    dropped: int = 0          # shares left unanswered after an ignored client.reconnect
    configures: int = 0
    suggests: int = 0
    extranonce_subscribes: int = 0
    reconnects_sent: int = 0
    redirected: int = 0       # connections that followed a client.reconnect here

    def summary(self) -> str:
        return (f"pool: shares verified={self.verified} rejected={self.rejected} "
                f"duplicate={self.duplicate}")
