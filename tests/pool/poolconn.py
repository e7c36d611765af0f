"""One client connection of the test pool.

Each accepted socket gets one thread running `Connection.run`: it does the TLS
handshake, reads lines, answers configure/subscribe/authorize/submit and the
other requests, and is the only thread that writes to the socket.  Other
threads (the test, the job timer) hand it work through `enqueue`, so a TLS
session is never used by two threads at once and everything sent on a
connection has one order.

Every byte written goes through `_write`, which first feeds the connection's
`MinerView` (minerview.py); submits are judged against that view by a
`ShareJudge` (poolshares.py).
"""
from __future__ import annotations

import queue
import socket
import ssl
import struct
import threading
import time
from dataclasses import dataclass, replace
from typing import TYPE_CHECKING, Any

import poolwork
from minerview import CLIENT_VERSION_MASK, MinerView, parse_line
from poolrecords import (ACCEPTED, FORCED_REPLIES, MALFORMED, OMIT, VERDICT_ERRORS, Close,
                         ConnectionInfo, Pause, StopReading, Trickle, json_line)
from poolshares import (CONFIGURE_LINE, EXTRANONCE_SUBSCRIBE_LINE, ShareJudge, exact_authorize,
                        exact_suggest, suggest_number_text)

if TYPE_CHECKING:
    from vornpool import Pool

SUBSCRIBE_LINE = b'{"id":1,"method":"mining.subscribe","params":["vornminer/1.1.0"]}'

_POLL = 0.02            # read timeout; also the latency of enqueued sends
_WRITE_TIMEOUT = 10.0

_sni = threading.local()   # filled by the server-name callback during a TLS accept


def sni_callback(sock: Any, server_name: str | None, context: ssl.SSLContext) -> None:
    """Runs inside the accepting connection's thread, during its handshake."""
    _sni.seen = True
    _sni.name = server_name


@dataclass(frozen=True)
class Reconnect:
    """Send a client.reconnect line; then close `close_after` seconds later
    and/or drop the next share and close, as a pool does with a client that
    ignores it."""

    params: tuple
    close_after: float | None = None
    drop_next_share: bool = False


@dataclass(frozen=True)
class Ping:
    msg_id: Any


def _jobless(cfg: Any) -> bool:
    """Whether the config makes sessions that never get a job."""
    return (cfg.close_after_handshake or cfg.reconnect_after_handshake is not None
            or cfg.difficulty_every is not None)


class _CloseNow(Exception):
    def __init__(self, reason: str, reset: bool = False):
        super().__init__(reason)
        self.reason, self.reset = reason, reset


class Connection:
    def __init__(self, pool: Pool, sock: socket.socket, conn_id: int, peer: str,
                 extranonce1: str, redirected_from: tuple[int, int] | None = None):
        self._pool = pool
        self._sock = sock
        self.id = conn_id
        self._auto_en1 = extranonce1
        cfg = pool.config
        self.info = ConnectionInfo(conn=conn_id, peer=peer, opened=time.time(),
                                   tls=cfg.tls is not None, redirected_from=redirected_from)
        self._view = MinerView(cfg.miner_start_difficulty, cfg.extranonce_grace,
                               cfg.version_mask_grace)
        self._outbox: queue.SimpleQueue = queue.SimpleQueue()
        self._done = threading.Event()
        self._deadline = (time.monotonic() + cfg.close_after_seconds
                          if cfg.close_after_seconds is not None else None)
        self._reconnect_close_at: float | None = None
        self._next_difficulty_at: float | None = None   # difficulty_every: the next one
        self._drop_next_share = False
        self._inbuf = b""
        self._pending_first_job: list[bytes] | None = None   # None: no subscribe answered
        self._pending_suggestion: float | None = None        # to apply after the authorize
        self._judge = ShareJudge(conn_id)
        self._reading = True
        self.ready = False          # handshake done: the connection can be sent to
        self.quiet = False          # silent_after_handshake took effect: no broadcasts

    # -- interface for other threads -------------------------------------

    def enqueue(self, action: Any) -> threading.Event:
        """Queue bytes or an action for this connection's thread; the event is
        set once it has been carried out (or the connection has ended)."""
        done = threading.Event()
        if self._done.is_set():
            done.set()
        else:
            self._outbox.put((action, done))
        return done

    @property
    def finished(self) -> bool:
        return self._done.is_set()

    # -- thread body -------------------------------------------------------

    def run(self) -> None:
        reason, reset = "closed", False
        try:
            self._serve()
        except _CloseNow as stop:
            reason, reset = stop.reason, stop.reset
        except (OSError, ssl.SSLError) as err:
            reason = f"socket error: {err}"
        finally:
            self._finish(reason, reset)

    def _serve(self) -> None:
        if self._pool._ssl_context is not None:
            self._tls_accept()
        if not self._pool.config.mute:
            self._moment("connect")
        self._sock.settimeout(_POLL)
        while True:
            self._check_deadlines()
            if not self._reading:
                self._wait_outbox()
                continue
            self._flush_outbox()
            if not self._reading:
                continue
            try:
                chunk = self._sock.recv(65536)
            except (socket.timeout, ssl.SSLWantReadError):
                continue
            if not chunk:
                raise _CloseNow("peer closed")
            self._inbuf += chunk
            while self._reading and b"\n" in self._inbuf:
                line, self._inbuf = self._inbuf.split(b"\n", 1)
                self._on_line(line)
            if len(self._inbuf) > self._pool.config.max_line:
                self._pool._log(self.id, "bad_line", self._inbuf[:256], reason="line too long")
                raise _CloseNow("client line too long")

    def _check_deadlines(self) -> None:
        if self._pool._stopping.is_set():
            raise _CloseNow("pool stopped")
        now = time.monotonic()
        if self._deadline is not None and now >= self._deadline:
            raise _CloseNow("close_after_seconds", self._pool.config.close_reset)
        if self._reconnect_close_at is not None and now >= self._reconnect_close_at:
            raise _CloseNow("closed after client.reconnect", self._pool.config.close_reset)
        if self._next_difficulty_at is not None and now >= self._next_difficulty_at:
            self._next_difficulty_at = now + self._pool.config.difficulty_every
            self._send_difficulty(self._pool.config.difficulty or 1)

    def _tls_accept(self) -> None:
        _sni.seen, _sni.name = False, None
        self._sock.settimeout(self._pool.config.tls_handshake_timeout)
        try:
            self._sock = self._pool._ssl_context.wrap_socket(self._sock, server_side=True)
        except (ssl.SSLError, OSError) as err:
            self._update(tls_error=str(err), sni=_sni.name, sni_seen=_sni.seen)
            self._pool._count(tls_failed=1)
            self._pool._log(self.id, "tls_error", detail=str(err), sni=_sni.name)
            raise _CloseNow("tls handshake failed") from None
        self._update(tls_version=self._sock.version(), sni=_sni.name, sni_seen=_sni.seen)
        self._pool._count(tls_ok=1)
        self._pool._log(self.id, "tls", sni=_sni.name, version=self._sock.version())

    def _finish(self, reason: str, reset: bool) -> None:
        self._done.set()
        self._update(closed=time.time(), close_reason=reason)
        try:
            if reset:
                self._sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER,
                                      struct.pack("ii", 1, 0))
            elif isinstance(self._sock, ssl.SSLSocket) and self._reading:
                # An orderly TLS close: close_notify first, as a real server
                # sends it.  (Not after StopReading: unwrap would read.)
                try:
                    self._sock.settimeout(1.0)
                    self._sock.unwrap()
                except (OSError, ValueError):
                    pass
            self._sock.close()
        except OSError:
            pass
        while not self._outbox.empty():
            self._outbox.get_nowait()[1].set()
        self._pool._count(closed=1)
        self._pool._log(self.id, "close", reason=reason)

    # -- writing -------------------------------------------------------------

    def _flush_outbox(self) -> None:
        while True:
            try:
                action, done = self._outbox.get_nowait()
            except queue.Empty:
                return
            self._carry_out(action, done)

    def _wait_outbox(self) -> None:
        """While not reading: wait for the next queued action instead."""
        try:
            action, done = self._outbox.get(timeout=_POLL)
        except queue.Empty:
            return
        self._carry_out(action, done)
        self._flush_outbox()

    def _carry_out(self, action: Any, done: threading.Event) -> None:
        try:
            self._perform(action)
        finally:
            done.set()

    def _perform(self, action: Any) -> None:
        if isinstance(action, bytes):
            self._write(action)
        elif isinstance(action, Trickle):
            self._write(action.data, action.delay)
        elif isinstance(action, Pause):
            self._sleep(action.seconds)
        elif isinstance(action, Close):
            raise _CloseNow("scripted close", action.reset)
        elif isinstance(action, StopReading):
            self._stop_reading()
        elif isinstance(action, Reconnect):
            self._send_reconnect(action)
        elif isinstance(action, Ping):
            self._update(pings_sent=self.info.pings_sent + (action.msg_id,))
            self._send({"id": action.msg_id, "method": "mining.ping", "params": []})
        else:
            raise TypeError(f"unknown action {action!r}")

    def _moment(self, name: str) -> None:
        cfg = self._pool.config
        for action in cfg.inject.get(name, ()):
            self._perform(action)
        if cfg.stop_reading == name:
            self._stop_reading()

    def _stop_reading(self) -> None:
        if self._reading:
            self._reading = False
            self._update(reading_stopped=True)
            self._pool._log(self.id, "stop_reading")

    def _send_reconnect(self, action: Reconnect) -> None:
        params = list(action.params)
        self._pool._expect_redirect(self.id, params)
        self._update(reconnects_sent=self.info.reconnects_sent + (tuple(params),))
        self._pool._count(reconnects_sent=1)
        self._pool._log(self.id, "reconnect_sent", params=params)
        self._send({"id": None, "method": "client.reconnect", "params": params})
        if action.close_after is not None:
            self._reconnect_close_at = time.monotonic() + action.close_after
        self._drop_next_share = self._drop_next_share or action.drop_next_share

    def _sleep(self, seconds: float) -> None:
        if self._pool._stopping.wait(seconds):
            raise _CloseNow("pool stopped")

    def _write(self, data: bytes, delay: float | None = None) -> None:
        delay = self._pool.config.trickle_delay if delay is None else delay
        # The view and the log move first, so that whoever reads the line can
        # already see what the pool made of it.
        self._view.observe(data)
        self._pool._count(notifies_sent=data.count(b'"method":"mining.notify"'))
        self._pool._log(self.id, "send", data)
        self._sync_view()
        self._sock.settimeout(_WRITE_TIMEOUT)
        try:
            if delay > 0:
                for i in range(len(data)):
                    self._sock.sendall(data[i:i + 1])
                    self._sleep(delay)
            else:
                self._sock.sendall(data)
        finally:
            self._sock.settimeout(_POLL)

    def _send(self, obj: Any) -> None:
        self._write(json_line(obj))

    def _answer(self, obj: Any) -> None:
        """A reply to a request after the handshake; nothing once quiet."""
        if not self.quiet:
            self._send(obj)

    def _sync_view(self) -> None:
        v = self._view
        self._update(lines_sent=v.lines, handshake_ok=v.handshake_ok,
                     extranonce1=v.extranonce.en1_hex if v.extranonce else None,
                     extranonce2_size=v.extranonce.en2_size if v.extranonce else None,
                     difficulty=v.difficulty,
                     version_mask=None if v.version_mask is None else "%08x" % v.version_mask)

    def _update(self, **changes: Any) -> None:
        with self._pool._lock:
            self.info = replace(self.info, **changes)

    # -- reading -------------------------------------------------------------

    def _on_line(self, line: bytes) -> None:
        self._pool._count(lines_received=1)
        self._update(lines_received=self.info.lines_received + 1)
        self._pool._log(self.id, "recv", line)
        msg = parse_line(line)
        if not isinstance(msg, dict):
            self._pool._count(bad_lines=1)
            self._pool._log(self.id, "bad_line", line)
            return
        if self._pool.config.mute:
            return
        method, params, msg_id = msg.get("method"), msg.get("params"), msg.get("id")
        handler = {
            "mining.configure": self._on_configure,
            "mining.subscribe": self._on_subscribe,
            "mining.authorize": self._on_authorize,
            "mining.submit": self._on_submit,
            "mining.suggest_difficulty": self._on_suggest_difficulty,
            "mining.extranonce.subscribe": self._on_extranonce_subscribe,
        }.get(method) if isinstance(method, str) else None
        if handler is not None:
            handler(msg_id, params, line)
        elif not isinstance(method, str):
            self._on_client_reply(msg_id, msg, line)
        elif msg_id is not None:
            self._answer({"id": msg_id, "result": None, "error": VERDICT_ERRORS[MALFORMED]})

    def _on_client_reply(self, msg_id: Any, msg: dict, line: bytes) -> None:
        """A line without a method is the client answering the pool (a ping);
        the pool never answers it."""
        self._update(client_replies=self.info.client_replies + 1)
        self._pool._log(self.id, "client_reply", line, id=msg_id, result=msg.get("result"))
        if msg_id is not None and msg_id in self.info.pings_sent:
            self._update(ping_replies=self.info.ping_replies + (line,))

    def _on_configure(self, msg_id: Any, params: Any, line: bytes) -> None:
        cfg = self._pool.config
        self._pool._count(configures=1)
        asked = params[1] if isinstance(params, list) and len(params) > 1 else None
        asked = asked if isinstance(asked, dict) else {}
        mask_text = asked.get("version-rolling.mask")
        wants = (isinstance(params, list) and params and isinstance(params[0], list)
                 and "version-rolling" in params[0])
        self._update(configure_line=line, configure_exact=line == CONFIGURE_LINE,
                     version_rolling_asked=mask_text if isinstance(mask_text, str) else None,
                     version_rolling_min_bits=asked.get("version-rolling.min-bit-count"))
        requested = int(mask_text, 16) if poolwork.is_hex(mask_text, 8) else CLIENT_VERSION_MASK
        self._view.client_sent_configure(requested)
        answer = "raw" if cfg.configure_reply_raw is not None else cfg.version_rolling
        self._update(version_rolling_answer=answer)
        if answer == "raw":
            if cfg.configure_reply_raw:
                self._write(cfg.configure_reply_raw)
            return
        if answer == "grant" and wants:
            result: Any = {"version-rolling": True, "version-rolling.mask": cfg.version_mask}
        elif answer in ("grant", "refuse"):
            result = {"version-rolling": False}
        elif answer == "error":
            error = cfg.configure_error
            self._answer({"id": msg_id, "result": None,
                          "error": list(error) if isinstance(error, tuple) else error})
            return
        elif answer == "unknown_method":
            self._answer({"id": msg_id, "result": None, "error": [20, "Unknown method", None]})
            return
        else:   # silent
            self._pool._log(self.id, "silent", request="mining.configure")
            return
        self._answer({"id": msg_id, "result": result, "error": None})

    def _on_subscribe(self, msg_id: Any, params: Any, line: bytes) -> None:
        cfg = self._pool.config
        agent = params[0] if isinstance(params, list) and params and isinstance(params[0], str) else None
        self._update(subscribe_line=line, subscribe_exact=line == SUBSCRIBE_LINE, user_agent=agent)
        self._pool._count(subscribes=1)
        if cfg.silent:
            self._pool._log(self.id, "silent", request="mining.subscribe")
            return
        self._moment("before_subscribe_reply")
        if cfg.subscribe_reply_raw is not None:
            self._write(cfg.subscribe_reply_raw)
        else:
            en1 = self._auto_en1 if cfg.extranonce1 is None else cfg.extranonce1
            sub_id = f"{self.id:08x}{self._auto_en1}"
            result = [[["mining.set_difficulty", sub_id], ["mining.notify", sub_id]], en1]
            if cfg.extranonce2_size is not OMIT:
                result.append(cfg.extranonce2_size)
            self._send({"id": msg_id, "result": result, "error": None})
        self._moment("after_subscribe_reply")
        if cfg.silent_after_handshake or _jobless(cfg):
            self._pending_first_job = []
            return
        first = self._first_job_lines()
        early = max(0, cfg.early_notifications)
        filler = first[0] if cfg.difficulty is not None else json_line(
            {"id": None, "method": "client.show_message", "params": ["welcome"]})
        for i in range(early):
            self._write(first[i] if i < len(first) else filler)
        self._pending_first_job = first[early:]

    def _first_job_lines(self) -> list[bytes]:
        cfg = self._pool.config
        lines = []
        if cfg.difficulty is not None:
            lines.append(json_line({"id": None, "method": "mining.set_difficulty",
                                    "params": [cfg.difficulty]}))
        lines.append(self._pool.current_job_line())
        return lines

    def _on_authorize(self, msg_id: Any, params: Any, line: bytes) -> None:
        cfg = self._pool.config
        worker = params[0] if isinstance(params, list) and params else None
        password = params[1] if isinstance(params, list) and len(params) > 1 else None
        self._pool._count(authorizes=1)
        self._update(authorize_line=line, authorize_exact=exact_authorize(params, line),
                     worker=worker if isinstance(worker, str) else None,
                     password=password if isinstance(password, str) else None)
        if cfg.silent_authorize:
            self._pool._log(self.id, "silent", request="mining.authorize")
            return
        if cfg.authorize_reply_raw is not None:
            reply = cfg.authorize_reply_raw
            parsed = parse_line(reply.split(b"\n", 1)[0])
            authorized = isinstance(parsed, dict) and parsed.get("result") is True
        else:
            reply = json_line({"id": msg_id, "result": cfg.authorize_result,
                               "error": cfg.authorize_error})
            authorized = cfg.authorize_result is True
        self._update(authorized=authorized)
        # Sends may target the connection from now on; they queue up behind
        # the rest of this handshake, which runs on this thread.
        first_time = authorized and not self.ready
        if first_time and (cfg.silent_after_handshake or _jobless(cfg)):
            self.quiet = True       # before ready: no broadcast may slip in between
        self.ready = self.ready or authorized
        self._write(reply)
        self._moment("after_authorize_reply")
        if first_time and _jobless(cfg):
            self._jobless_session(cfg)
        if first_time and not self.quiet:
            pending = self._pending_first_job
            for line in self._first_job_lines() if pending is None else pending:
                self._write(line)
            self._pending_first_job = []
            if self._pending_suggestion is not None:
                self._send_difficulty(self._pending_suggestion)
                self._pending_suggestion = None
        if first_time:
            self._moment("after_first_job")

    def _jobless_session(self, cfg: Any) -> None:
        """What a session that never gets work does after its handshake."""
        if cfg.close_after_handshake:
            raise _CloseNow("close_after_handshake")
        if cfg.reconnect_after_handshake is not None:
            self._send_reconnect(Reconnect(tuple(cfg.reconnect_after_handshake)))
            if cfg.reconnect_then == "reset":
                # A moment for the line to be read: a reset discards what the
                # client has not read yet.
                self._sleep(0.3)
            if cfg.reconnect_then != "stay":
                raise _CloseNow("reconnect_after_handshake", cfg.reconnect_then == "reset")
        if cfg.difficulty_every is not None:
            self._send_difficulty(cfg.difficulty or 1)
            self._next_difficulty_at = time.monotonic() + cfg.difficulty_every

    def _send_difficulty(self, value: Any) -> None:
        self._send({"id": None, "method": "mining.set_difficulty", "params": [value]})

    # -- extension requests --------------------------------------------------

    def _simple_answer(self, how: str, msg_id: Any, request: str) -> None:
        """Answer true, an error, or nothing."""
        if how == "true":
            self._answer({"id": msg_id, "result": True, "error": None})
        elif how == "error":
            self._answer({"id": msg_id, "result": None, "error": [20, "Not supported", None]})
        else:
            self._pool._log(self.id, "silent", request=request)

    def _on_suggest_difficulty(self, msg_id: Any, params: Any, line: bytes) -> None:
        cfg = self._pool.config
        self._pool._count(suggests=1)
        text = suggest_number_text(line)
        value = poolwork.miner_difficulty(params[0]) if text is not None else None
        self._update(suggest_line=line, suggest_exact=exact_suggest(line), suggest_text=text,
                     suggested_difficulty=value, suggest_before_authorize=not self.ready)
        self._simple_answer(cfg.suggest_difficulty_reply, msg_id, "mining.suggest_difficulty")
        if cfg.follow_suggested_difficulty and value is not None and not self.quiet:
            if self.ready:
                self._send_difficulty(value)
            else:   # applied once the authorize is answered
                self._pending_suggestion = value

    def _on_extranonce_subscribe(self, msg_id: Any, params: Any, line: bytes) -> None:
        how = self._pool.config.extranonce_subscribe_reply
        self._pool._count(extranonce_subscribes=1)
        # Recorded before the answer goes out: a test that has read the
        # answer may send set_extranonce at once.
        self._update(extranonce_subscribe_line=line,
                     extranonce_subscribe_exact=line == EXTRANONCE_SUBSCRIBE_LINE,
                     extranonce_subscribed=self.info.extranonce_subscribed
                     or (how == "true" and not self.quiet))
        self._simple_answer(how, msg_id, "mining.extranonce.subscribe")

    # -- shares --------------------------------------------------------------

    def _on_submit(self, msg_id: Any, params: Any, line: bytes) -> None:
        self._pool._count(submits=1)
        self._update(submits=self.info.submits + 1)
        share = self._judge.judge(self._view, msg_id, params, line,
                                  authorized=self.info.authorized,
                                  stale_grace=self._pool.config.stale_grace)
        if self._drop_next_share:
            # The client ignored a client.reconnect: the share is not answered.
            self._pool._record_share(replace(share, dropped=True))
            raise _CloseNow("ignored client.reconnect", self._pool.config.close_reset)
        forced = self._pool._next_forced_reply()
        reply = self._reply_bytes(msg_id, share, forced)
        self._pool._record_share(replace(share, forced=forced is not None, reply=reply))
        if reply and not self.quiet:
            self._write(reply)
        limit = self._pool.config.close_after_shares
        if limit is not None and self.info.submits >= limit:
            raise _CloseNow("close_after_shares", self._pool.config.close_reset)
        limit = self._pool.config.reconnect_after_shares
        if limit is not None and self.info.submits >= limit:
            self._send_reconnect(Reconnect(()))
            raise _CloseNow("closed after client.reconnect", self._pool.config.close_reset)

    @classmethod
    def _reply_bytes(cls, msg_id: Any, share: Any, forced: Any) -> bytes:
        if forced is None:
            if share.verdict == ACCEPTED:
                body = {"result": True, "error": None}
            else:
                body = {"result": None, "error": VERDICT_ERRORS[share.verdict]}
            return json_line({"id": msg_id, **body})
        if isinstance(forced, bytes):
            return forced
        if isinstance(forced, tuple):
            return b"".join(cls._reply_bytes(msg_id, share, part) for part in forced)
        body = FORCED_REPLIES[forced] if isinstance(forced, str) else forced
        return json_line({"id": msg_id, **body})
