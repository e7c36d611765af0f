"""Proof-of-work arithmetic of the test pool: jobs, headers, targets.

The pool judges every share on its own, so this module rebuilds the block
header from a job and a submission exactly as the miner lays it out, and turns
difficulties and compact nBits values into 256-bit targets the way the miner
does (one double division, then the integer part).  It also builds the jobs the
pool hands out: a realistic coinbase split around the extranonces, a few merkle
branches, current time.

Everything here is a pure function or a frozen record; any thread may call it.
"""
from __future__ import annotations

import decimal
import hashlib
import math
import random
import string
import struct
import time
from dataclasses import dataclass

DIFF1_TARGET = 0xFFFF << 208
MAX_TARGET = (1 << 256) - 1
_TWO_256 = float(1 << 256)

# A job id the miner takes is 1 to 255 bytes of printable ASCII; it echoes
# the id byte for byte.  Any other id makes the whole notify invalid.
MAX_JOB_ID_BYTES = 255
# Extranonce1 sizes the miner takes, in bytes, and extranonce2 sizes.
MAX_EXTRANONCE1_BYTES = 16
EXTRANONCE2_SIZES = range(1, 17)
DEFAULT_EXTRANONCE2_SIZE = 4      # a subscribe reply without a size means 4
_MAX_COINBASE_PART = 1024
_MAX_BRANCHES = 64


def sha256d(data: bytes) -> bytes:
    return hashlib.sha256(hashlib.sha256(data).digest()).digest()


def is_hex(text: object, digits: int | None = None) -> bool:
    """True for a string of hex digits (either case), of `digits` length if given."""
    if not isinstance(text, str) or (digits is not None and len(text) != digits):
        return False
    return all(c in string.hexdigits for c in text)


# ---------------------------------------------------------------------------
# Targets


def target_from_difficulty(difficulty: float) -> int:
    """The share target for a pool difficulty, as the miner computes it.

    The quotient is taken in double precision and then truncated, so the low
    digits of the target are zero below the quotient's 53 significant bits;
    verifying with exact rational arithmetic would disagree with the miner at
    the boundary.
    """
    if not difficulty > 0:  # zero, negative and NaN fall back to difficulty 1
        return DIFF1_TARGET
    q = float(DIFF1_TARGET) / difficulty
    if q <= 0:
        return 0
    if q >= _TWO_256:
        return MAX_TARGET
    return int(q)


def target_from_compact(nbits: int) -> int:
    """The network target of a compact nBits value (bit 23 is not a sign)."""
    mantissa = nbits & 0x007FFFFF
    if mantissa == 0:
        return 0
    shift = 8 * ((nbits >> 24) - 3)
    value = mantissa << shift if shift >= 0 else mantissa >> -shift
    return value & MAX_TARGET


def digest_value(digest: bytes) -> int:
    """A digest compared with targets is read as a little-endian number."""
    return int.from_bytes(digest, "little")


def meets(digest: bytes, target: int) -> bool:
    return digest_value(digest) <= target


# ---------------------------------------------------------------------------
# The miner's reading of JSON scalars


def miner_number(value: object) -> float | None:
    """A JSON value as the miner reads a difficulty: numbers, booleans as 0/1."""
    if isinstance(value, bool):
        return 1.0 if value else 0.0
    if isinstance(value, (int, float)):
        try:
            return float(value)
        except OverflowError:  # an integer too big for a double reads as infinity
            return math.inf if value > 0 else -math.inf
    return None


def miner_int(value: object) -> int:
    """A JSON value as the miner reads an extranonce2 size: truncated number,
    boolean 0/1, anything else 0."""
    number = miner_number(value)
    if number is None or math.isnan(number):
        return 0
    if math.isinf(number):
        return 0
    return int(number)


def extranonce2_size(value: object) -> int | None:
    """The extranonce2 size the miner takes from a JSON value (read as
    `miner_int`), or None when it refuses it (outside 1..16)."""
    size = miner_int(value)
    return size if size in EXTRANONCE2_SIZES else None


def valid_extranonce1(value: object) -> bool:
    """An even number of hex digits, 0 to 32 of them (0 to 16 bytes)."""
    return (isinstance(value, str) and len(value) % 2 == 0
            and len(value) <= 2 * MAX_EXTRANONCE1_BYTES and is_hex(value))


def miner_difficulty(value: object) -> float | None:
    """The share difficulty the miner takes from a set_difficulty value: a
    finite positive number, or true meaning 1; None when it ignores it."""
    if value is True:
        return 1.0
    if isinstance(value, bool):
        return None
    number = miner_number(value)
    if number is None or not math.isfinite(number) or number <= 0:
        return None
    return number


def valid_job_id(value: object) -> bool:
    """1 to 255 characters, each printable ASCII (0x20..0x7e)."""
    return (isinstance(value, str) and 1 <= len(value) <= MAX_JOB_ID_BYTES
            and all(" " <= ch <= "~" for ch in value))


# ---------------------------------------------------------------------------
# Shortest decimal text of a double


def _decimal_parts(value: float) -> tuple[str, str, int]:
    """(sign, digits, exponent of the first digit) of the shortest decimal
    text that reads back as `value`; digits carry no trailing zeros."""
    sign, digits, exponent = decimal.Decimal(repr(abs(value))).as_tuple()
    text = "".join(map(str, digits)).rstrip("0")
    if not text:
        return ("-" if math.copysign(1.0, value) < 0 else ""), "0", 0
    first = len(digits) - 1 + exponent
    return ("-" if value < 0 else ""), text, first


def _fixed_text(digits: str, first: int) -> str:
    if first >= len(digits) - 1:
        return digits + "0" * (first - len(digits) + 1)
    if first >= 0:
        return digits[:first + 1] + "." + digits[first + 1:]
    return "0." + "0" * (-first - 1) + digits


def _scientific_text(digits: str, first: int) -> str:
    mantissa = digits[0] + ("." + digits[1:] if len(digits) > 1 else "")
    return f"{mantissa}e{'-' if first < 0 else '+'}{abs(first):02d}"


def shortest_number_texts(value: float) -> set[str]:
    """The spellings of a finite double with the fewest significant digits
    that read back as the same double, as C and C++ write them: the form
    std::to_chars gives (fixed or scientific, whichever is shorter, fixed on
    a tie) and the form printf's %.<digits>g gives."""
    sign, digits, first = _decimal_parts(value)
    fixed, scientific = _fixed_text(digits, first), _scientific_text(digits, first)
    to_chars = fixed if len(fixed) <= len(scientific) else scientific
    g_form = scientific if first < -4 or first >= len(digits) else fixed
    return {sign + to_chars, sign + g_form}


# ---------------------------------------------------------------------------
# Jobs as the miner decodes them


@dataclass(frozen=True)
class Work:
    """A notify's header fields decoded with the miner's rules."""

    job_id: str           # the id as the miner echoes it (1..255 printable ASCII)
    prevhash: bytes       # 32 bytes in text order
    coinb1: bytes
    coinb2: bytes
    branches: tuple[bytes, ...]
    version: int
    nbits: int
    ntime: bytes          # 4 bytes in text order
    ntime_hex: str        # the 8 hex digits the miner echoes back

    @property
    def network_target(self) -> int:
        return target_from_compact(self.nbits)


def _decode_coinbase_part(text: str) -> bytes | None:
    """Hex with an odd last digit ignored, 1..1024 bytes; None if unusable."""
    if len(text) < 2:
        return None
    usable = text[: len(text) // 2 * 2]
    if len(usable) // 2 > _MAX_COINBASE_PART or not is_hex(usable):
        return None
    return bytes.fromhex(usable)


def decode_notify_params(params: object) -> Work | None:
    """The job the miner would publish for these notify params, or None when the
    miner would reject the notify (it then keeps mining the previous job)."""
    if not isinstance(params, list) or len(params) < 8:
        return None
    fields = [params[i] for i in (0, 1, 2, 3, 5, 6, 7)]
    if not all(isinstance(f, str) for f in fields):
        return None
    job_id, prevhash, coinb1, coinb2, version, nbits, ntime = fields
    if not valid_job_id(job_id) or not is_hex(prevhash, 64):
        return None
    part1, part2 = _decode_coinbase_part(coinb1), _decode_coinbase_part(coinb2)
    if part1 is None or part2 is None:
        return None
    branches: list[bytes] = []
    if isinstance(params[4], list):
        if len(params[4]) > _MAX_BRANCHES:
            return None
        for branch in params[4]:
            if not is_hex(branch, 64):
                return None
            branches.append(bytes.fromhex(branch))
    if not is_hex(version, 8) or not is_hex(nbits, 8) or not is_hex(ntime, 8):
        return None
    return Work(job_id=job_id, prevhash=bytes.fromhex(prevhash),
                coinb1=part1, coinb2=part2, branches=tuple(branches),
                version=int(version, 16), nbits=int(nbits, 16),
                ntime=bytes.fromhex(ntime), ntime_hex=ntime)


# ---------------------------------------------------------------------------
# Header assembly


def merkle_root(coinbase: bytes, branches: tuple[bytes, ...] | list[bytes]) -> bytes:
    """Fold the branches onto the coinbase hash, running root first; nothing
    is byte-reversed on the way."""
    root = sha256d(coinbase)
    for branch in branches:
        root = sha256d(root + branch)
    return root


def rolled_version(job_version: int, version_bits: int, mask: int) -> int:
    """The header version of a rolled share: the submitted bits are the ones
    the miner changed, XORed into the job's version, as public-pool does
    (ckpool ORs them in, which is the same for bits the job leaves clear).
    On mainnet no job has a bit inside the mask, and then this equals BIP
    310's (job & ~mask) | (bits & mask); on regtest the job's version
    (30000000) has one, and only the changed-bits form satisfies both pools."""
    return job_version ^ (version_bits & mask)


def build_header(work: Work, en1: bytes, en2: bytes, ntime: bytes, nonce: int,
                 version: int | None = None) -> bytes:
    """The 80 bytes the miner hashes for one nonce.

    `ntime` is the 4 bytes in text order; the header carries them reversed.
    The previous-block hash goes in with each 4-byte word reversed, which is
    how Stratum pools transmit it.  `version` replaces the job's version (a
    rolled share).
    """
    root = merkle_root(work.coinb1 + en1 + en2 + work.coinb2, work.branches)
    prev = b"".join(work.prevhash[i:i + 4][::-1] for i in range(0, 32, 4))
    return (struct.pack("<I", work.version if version is None else version) + prev + root
            + ntime[::-1] + struct.pack("<II", work.nbits, nonce & 0xFFFFFFFF))


def share_digest(work: Work, en1: bytes, en2: bytes, ntime: bytes, nonce: int,
                 version: int | None = None) -> bytes:
    return sha256d(build_header(work, en1, en2, ntime, nonce, version))


# ---------------------------------------------------------------------------
# Building jobs to hand out


@dataclass(frozen=True)
class Job:
    """One mining.notify as the pool sends it (all fields hex text)."""

    job_id: str
    prevhash: str
    coinb1: str
    coinb2: str
    branches: tuple[str, ...]
    version: str
    nbits: str
    ntime: str
    clean: bool = True

    def params(self) -> list:
        return [self.job_id, self.prevhash, self.coinb1, self.coinb2, list(self.branches),
                self.version, self.nbits, self.ntime, self.clean]


def _script_number(n: int) -> bytes:
    """Minimal little-endian script number, as the block height is pushed."""
    out = bytearray()
    while n:
        out.append(n & 0xFF)
        n >>= 8
    if out and out[-1] & 0x80:
        out.append(0)
    return bytes(out)


def _push(data: bytes) -> bytes:
    assert len(data) < 0x4C
    return bytes([len(data)]) + data


def _varint(n: int) -> bytes:
    assert n < 0xFD
    return bytes([n])


def coinbase_parts(height: int, en2_size: int, tag: bytes, payout_program: bytes,
                   commitment: bytes, value: int = 5_000_000_000,
                   en1_size: int = 4) -> tuple[bytes, bytes]:
    """A version-1 coinbase split where the extranonces go.

    The input script is the height push, then `en1_size` bytes of extranonce1
    and `en2_size` bytes of extranonce2, then the pool's tag; the outputs pay
    a P2WPKH program and carry the witness commitment, as a segwit pool's would.
    """
    height_push = _push(_script_number(height))
    script_len = len(height_push) + en1_size + en2_size + len(tag)
    coinb1 = (struct.pack("<I", 1) + _varint(1) + bytes(32) + b"\xff\xff\xff\xff"
              + _varint(script_len) + height_push)
    p2wpkh = b"\x00\x14" + payout_program
    commitment_script = b"\x6a\x24\xaa\x21\xa9\xed" + commitment
    coinb2 = (tag + b"\xff\xff\xff\xff" + _varint(2)
              + struct.pack("<q", value) + _varint(len(p2wpkh)) + p2wpkh
              + struct.pack("<q", 0) + _varint(len(commitment_script)) + commitment_script
              + struct.pack("<I", 0))
    return coinb1, coinb2


def make_job(job_id: str, rng: random.Random, *, height: int, en2_size: int,
             branches: int, version: str, nbits: str, tag: bytes,
             payout_program: bytes, clean: bool = True, ntime: int | None = None,
             en1_size: int = 4) -> Job:
    """A fresh job with random previous hash, branches and commitment."""
    coinb1, coinb2 = coinbase_parts(height, en2_size, tag, payout_program,
                                    rng.randbytes(32), en1_size=en1_size)
    stamp = int(time.time()) if ntime is None else ntime
    return Job(job_id=job_id, prevhash=rng.randbytes(32).hex(), coinb1=coinb1.hex(),
               coinb2=coinb2.hex(),
               branches=tuple(rng.randbytes(32).hex() for _ in range(branches)),
               version=version, nbits=nbits, ntime=f"{stamp & 0xFFFFFFFF:08x}", clean=clean)
