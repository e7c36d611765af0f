"""The test pool's verdict on a submitted share, and the exact-form checks.

Judging is independent of whatever reply a test forces: the record always says
what the share really was.  The order of checks is the usual pool order:
authorization, shape of the params, job, nonce and ntime text, extranonce2
length, then the hash against the targets and finally duplicates.

A share may have been mined just before the client saw a new difficulty or a
new extranonce1, so it passes when it meets the current or the previous
difficulty, with the current or (within the grace period) the previous
extranonce1; the record says which.  Only the connection's thread calls this.
"""
from __future__ import annotations

import time
from dataclasses import replace
from typing import Any

import poolwork
from minerview import Extranonce, MinerView
from poolrecords import (ACCEPTED, DUPLICATE, LOW_DIFFICULTY, MALFORMED, STALE, UNAUTHORIZED,
                         VERDICT_ERRORS, ShareRecord)

_SUBMIT_FORMAT = '{"id":100,"method":"mining.submit","params":["%s","%s","%s","%s","%s"]}'
_AUTHORIZE_FORMAT = '{"id":2,"method":"mining.authorize","params":["%s","%s"]}'


def client_escape(text: str) -> str:
    """JSON string escaping as the client does it: quote, backslash and
    control characters only; everything else goes out as UTF-8."""
    out = []
    for ch in text:
        if ch in '"\\':
            out.append("\\" + ch)
        elif ord(ch) < 0x20:
            out.append("\\u%04x" % ord(ch))
        else:
            out.append(ch)
    return "".join(out)


def _strings(params: Any, count: int) -> bool:
    return (isinstance(params, list) and len(params) == count
            and all(isinstance(p, str) for p in params))


def _formatted(template: str, params: list[str]) -> bytes:
    return (template % tuple(client_escape(p) for p in params)).encode("utf-8", "surrogatepass")


def exact_submit(params: Any, line: bytes) -> bool:
    """Byte for byte the client's submit line, lowercase hex where it formats."""
    if not _strings(params, 5) or line != _formatted(_SUBMIT_FORMAT, params):
        return False
    en2, nonce = params[2], params[4]
    return (en2 == en2.lower() and poolwork.is_hex(en2)
            and nonce == nonce.lower() and poolwork.is_hex(nonce, 8))


def exact_authorize(params: Any, line: bytes) -> bool:
    return _strings(params, 2) and line == _formatted(_AUTHORIZE_FORMAT, params)


def _with_verdict(record: ShareRecord, verdict: str, **more: Any) -> ShareRecord:
    code = VERDICT_ERRORS[verdict][0] if verdict in VERDICT_ERRORS else None
    return replace(record, verdict=verdict, error_code=code, **more)


class ShareJudge:
    """Judges one connection's submits; remembers its accepted shares so that a
    resubmission is a duplicate."""

    def __init__(self, conn_id: int):
        self._conn = conn_id
        self._accepted: set[tuple] = set()

    def judge(self, view: MinerView, params: Any, line: bytes, *,
              authorized: bool, stale_grace: float) -> ShareRecord:
        texts = [p if isinstance(p, str) else repr(p)
                 for p in ((list(params) if isinstance(params, list) else []) + [""] * 5)[:5]]
        worker, job_id, en2, ntime, nonce = texts
        record = ShareRecord(
            conn=self._conn, time=time.time(), worker=worker, job_id=job_id,
            en1=view.extranonce.en1_hex if view.extranonce else "", en2=en2, ntime=ntime,
            nonce=nonce, digest="", verdict=MALFORMED, error_code=None,
            difficulty=view.difficulty, matched=None, block=False, en1_previous=False,
            job_replaced=False, ntime_rolled=False, exact_form=exact_submit(params, line),
            forced=False, line=line, reply=b"")
        if not authorized:
            return _with_verdict(record, UNAUTHORIZED)
        if not _strings(params, 5):
            return _with_verdict(record, MALFORMED)
        job = view.jobs.get(job_id)
        if job is None:
            return _with_verdict(record, STALE)
        record = replace(record, job_replaced=job.replaced_at is not None)
        if record.job_replaced and time.monotonic() - job.replaced_at > stale_grace:
            return _with_verdict(record, STALE)
        if not poolwork.is_hex(nonce, 8):
            return _with_verdict(record, MALFORMED)
        if ntime == job.work.ntime_hex:
            ntime_bytes = job.work.ntime
        elif poolwork.is_hex(ntime, 8):
            ntime_bytes, record = bytes.fromhex(ntime), replace(record, ntime_rolled=True)
        else:
            return _with_verdict(record, MALFORMED)
        candidates = [(x, old) for x, old in view.extranonce_candidates()
                      if poolwork.is_hex(en2, 2 * x.en2_size)]
        if not candidates:
            return _with_verdict(record, MALFORMED)
        return self._hash_and_compare(record, view, job.work, candidates, ntime_bytes)

    def _hash_and_compare(self, record: ShareRecord, view: MinerView, work: poolwork.Work,
                          candidates: list[tuple[Extranonce, bool]],
                          ntime: bytes) -> ShareRecord:
        targets = [("current", view.difficulty)]
        if view.previous_difficulty is not None:
            targets.append(("previous", view.previous_difficulty))
        en2, nonce = bytes.fromhex(record.en2), int(record.nonce, 16)
        first_try = None
        for extranonce, is_previous in candidates:
            digest = poolwork.share_digest(work, extranonce.en1, en2, ntime, nonce)
            tried = replace(record, en1=extranonce.en1_hex, digest=digest.hex(),
                            en1_previous=is_previous,
                            block=poolwork.meets(digest, work.network_target))
            first_try = first_try or tried
            for name, difficulty in targets:
                if poolwork.meets(digest, poolwork.target_from_difficulty(difficulty)):
                    return self._accept(tried, name, difficulty)
            if tried.block:   # a block candidate is worth taking at any share difficulty
                return self._accept(tried, "network", view.difficulty)
        return _with_verdict(first_try, LOW_DIFFICULTY)

    def _accept(self, record: ShareRecord, matched: str, difficulty: float) -> ShareRecord:
        key = (record.job_id, record.en1, record.en2.lower(), record.ntime.lower(),
               record.nonce.lower())
        if key in self._accepted:
            return _with_verdict(record, DUPLICATE, difficulty=difficulty)
        self._accepted.add(key)
        return _with_verdict(record, ACCEPTED, matched=matched, difficulty=difficulty)
