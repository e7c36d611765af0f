"""The test pool's verdict on a submitted share, and the exact-form checks.

Judging is independent of whatever reply a test forces: the record always says
what the share really was, and why it was rejected.  The order of checks is
the usual pool order: authorization, shape of the params (and of the version
bits), job, nonce and ntime text, extranonce2 length, version bits against the
mask, then the hash against the targets and finally duplicates.

A share may have been mined just before the client saw a new difficulty, a
new extranonce1 or a new version mask, so it passes when it meets the current
or the previous difficulty, with the current or (within the grace period) the
previous extranonce1 and mask; the record says which.  A share that misses the
share target but meets the network target is still accepted as a block
candidate (matched "network"), which a real pool would not do: the client is
not meant to send those, and the record lets a test show that it does not.
Only the connection's thread calls this.
"""
from __future__ import annotations

import json
import time
from dataclasses import replace
from typing import Any

import poolwork
from minerview import Extranonce, MinerView
from poolrecords import (ACCEPTED, DUPLICATE, LOW_DIFFICULTY, MALFORMED, REASONS, STALE,
                         UNAUTHORIZED, VERDICT_ERRORS, ShareRecord)

FIRST_SUBMIT_ID = 100
_SUBMIT_FORMAT = '{"id":%d,"method":"mining.submit","params":[%s]}'
_AUTHORIZE_FORMAT = '{"id":2,"method":"mining.authorize","params":["%s","%s"]}'
CONFIGURE_LINE = (b'{"id":3,"method":"mining.configure","params":[["version-rolling"],'
                  b'{"version-rolling.mask":"1fffe000","version-rolling.min-bit-count":2}]}')
_SUGGEST_FORMAT = '{"id":4,"method":"mining.suggest_difficulty","params":[%s]}'
EXTRANONCE_SUBSCRIBE_LINE = b'{"id":5,"method":"mining.extranonce.subscribe","params":[]}'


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


def _encode(text: str) -> bytes:
    return text.encode("utf-8", "surrogatepass")


def _lower_hex(text: str, digits: int | None = None) -> bool:
    return text == text.lower() and poolwork.is_hex(text, digits)


def exact_submit(submit_id: Any, params: Any, line: bytes, rolling: bool) -> bool:
    """Byte for byte the client's submit line: an integer id from 100 on, five
    string params (six with version rolling), lowercase hex where it formats."""
    count = 6 if rolling else 5
    if (not _strings(params, count) or type(submit_id) is not int
            or submit_id < FIRST_SUBMIT_ID):
        return False
    body = ",".join('"%s"' % client_escape(p) for p in params)
    if line != _encode(_SUBMIT_FORMAT % (submit_id, body)):
        return False
    en2, nonce = params[2], params[4]
    return (_lower_hex(en2) and _lower_hex(nonce, 8)
            and (not rolling or _lower_hex(params[5], 8)))


def exact_authorize(params: Any, line: bytes) -> bool:
    return _strings(params, 2) and line == _encode(
        _AUTHORIZE_FORMAT % tuple(client_escape(p) for p in params))


class _NumberText(str):
    """A JSON number kept as the text it was written with."""


def suggest_number_text(line: bytes) -> str | None:
    """The single number of a suggest_difficulty line exactly as written, or
    None when the params are not one number."""
    try:
        msg = json.loads(line, parse_int=_NumberText, parse_float=_NumberText,
                         parse_constant=_NumberText)
    except ValueError:
        return None
    params = msg.get("params") if isinstance(msg, dict) else None
    if not isinstance(params, list) or len(params) != 1:
        return None
    return str(params[0]) if isinstance(params[0], _NumberText) else None


def exact_suggest(line: bytes) -> bool:
    """The client's suggest_difficulty line: id 4, one finite positive number
    written with the fewest digits that read back as the same double."""
    text = suggest_number_text(line)
    if text is None:
        return False
    try:
        value = float(text)
    except ValueError:
        return False
    if not 0 < value < float("inf"):
        return False
    return (text in poolwork.shortest_number_texts(value)
            and line == _encode(_SUGGEST_FORMAT % text))


def _with_verdict(record: ShareRecord, verdict: str, reason: str | None = None,
                  **more: Any) -> ShareRecord:
    code = VERDICT_ERRORS[verdict][0] if verdict in VERDICT_ERRORS else None
    return replace(record, verdict=verdict, error_code=code,
                   reason=REASONS[reason] if reason else None, **more)


class ShareJudge:
    """Judges one connection's submits; remembers its accepted shares so that a
    resubmission is a duplicate."""

    def __init__(self, conn_id: int):
        self._conn = conn_id
        self._accepted: set[tuple] = set()

    def judge(self, view: MinerView, submit_id: Any, params: Any, line: bytes, *,
              authorized: bool, stale_grace: float) -> ShareRecord:
        given = list(params) if isinstance(params, list) else []
        texts = [p if isinstance(p, str) else repr(p) for p in (given + [""] * 5)[:5]]
        worker, job_id, en2, ntime, nonce = texts
        bits_text = given[5] if len(given) > 5 and isinstance(given[5], str) else None
        record = ShareRecord(
            conn=self._conn, time=time.time(), worker=worker, job_id=job_id,
            en1=view.extranonce.en1_hex if view.extranonce else "", en2=en2, ntime=ntime,
            nonce=nonce, digest="", verdict=MALFORMED, error_code=None,
            difficulty=view.difficulty, matched=None, block=False, en1_previous=False,
            job_replaced=False, ntime_rolled=False,
            exact_form=exact_submit(submit_id, params, line, view.rolling),
            forced=False, line=line, reply=b"", submit_id=submit_id, version_bits=bits_text)
        if not authorized:
            return _with_verdict(record, UNAUTHORIZED, "unauthorized")
        if not (_strings(params, 5) or _strings(params, 6)):
            return _with_verdict(record, MALFORMED, "params")
        if bits_text is not None and not view.rolling:
            return _with_verdict(record, MALFORMED, "version_bits_unasked")
        if bits_text is not None and not poolwork.is_hex(bits_text, 8):
            return _with_verdict(record, MALFORMED, "version_bits_text")
        job = view.jobs.get(job_id)
        if job is None:
            return _with_verdict(record, STALE, "job")
        now = time.monotonic()
        works = [(job.work, job.replaced_at)] + list(job.earlier)
        works = [w for w, replaced in works if replaced is None or now - replaced <= stale_grace]
        record = replace(record, job_replaced=job.replaced_at is not None)
        if not works:
            return _with_verdict(record, STALE, "job_replaced")
        if not poolwork.is_hex(nonce, 8):
            return _with_verdict(record, MALFORMED, "nonce")
        if not poolwork.is_hex(ntime, 8):
            return _with_verdict(record, MALFORMED, "ntime")
        candidates = [(x, old) for x, old in view.extranonce_candidates()
                      if poolwork.is_hex(en2, 2 * x.en2_size)]
        if not candidates:
            return _with_verdict(record, MALFORMED, "extranonce2")
        masks: list[tuple[int | None, bool]] = [(None, False)]
        if bits_text is not None:
            bits = int(bits_text, 16)
            masks = [(m, old) for m, old in view.mask_candidates() if bits & ~m == 0]
            if not masks:
                return _with_verdict(record, MALFORMED, "version_bits_mask",
                                     version_mask="%08x" % view.version_mask)
        return self._hash_and_compare(record, view, works, candidates, masks)

    def _hash_and_compare(self, record: ShareRecord, view: MinerView,
                          works: list[poolwork.Work],
                          candidates: list[tuple[Extranonce, bool]],
                          masks: list[tuple[int | None, bool]]) -> ShareRecord:
        targets = [("current", view.difficulty)]
        if view.previous_difficulty is not None:
            targets.append(("previous", view.previous_difficulty))
        en2, nonce = bytes.fromhex(record.en2), int(record.nonce, 16)
        ntime = bytes.fromhex(record.ntime)
        rolled = record.version_bits is not None
        first_try = None
        for work in works:
            for extranonce, is_previous in candidates:
                for mask, mask_previous in masks:
                    version = (poolwork.rolled_version(work.version,
                                                       int(record.version_bits, 16), mask)
                               if rolled else work.version)
                    digest = poolwork.share_digest(work, extranonce.en1, en2, ntime, nonce,
                                                   version)
                    tried = replace(
                        record, en1=extranonce.en1_hex, digest=digest.hex(),
                        en1_previous=is_previous, version="%08x" % version,
                        version_mask=None if mask is None else "%08x" % mask,
                        mask_previous=mask_previous,
                        ntime_rolled=record.ntime.lower() != work.ntime_hex.lower(),
                        block=poolwork.meets(digest, work.network_target))
                    first_try = first_try or tried
                    for name, difficulty in targets:
                        if poolwork.meets(digest, poolwork.target_from_difficulty(difficulty)):
                            return self._accept(tried, name, difficulty)
                    if tried.block:   # taken as a block candidate, below the share target
                        return self._accept(tried, "network", view.difficulty)
        return _with_verdict(first_try, LOW_DIFFICULTY, "low")

    def _accept(self, record: ShareRecord, matched: str, difficulty: float) -> ShareRecord:
        key = (record.job_id, record.en1, record.en2.lower(), record.ntime.lower(),
               record.nonce.lower(), record.version)
        if key in self._accepted:
            return _with_verdict(record, DUPLICATE, "duplicate", difficulty=difficulty)
        self._accepted.add(key)
        return _with_verdict(record, ACCEPTED, matched=matched, difficulty=difficulty)
