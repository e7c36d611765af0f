"""What the test node knows about blocks: hashing, serialisation, addresses,
transactions, and the complete check of a submitted block.  Standard library
only; written from the consensus rules, independently of the miner's code.
"""
from __future__ import annotations

import hashlib
import random
import struct

# Witness commitment output script header (BIP141): OP_RETURN, push 36, aa21a9ed.
COMMITMENT_HEADER = bytes.fromhex("6a24aa21a9ed")
# The highest target any network allows (regtest's limit).
MAX_TARGET = 0x7FFFFF << 232


def dsha(data: bytes) -> bytes:
    return hashlib.sha256(hashlib.sha256(data).digest()).digest()


def target_of_bits(bits: int) -> int:
    exponent, mantissa = bits >> 24, bits & 0x7FFFFF
    return mantissa >> (8 * (3 - exponent)) if exponent <= 3 else mantissa << (8 * (exponent - 3))


def varint(n: int) -> bytes:
    if n < 0xFD:
        return bytes([n])
    if n <= 0xFFFF:
        return b"\xfd" + struct.pack("<H", n)
    if n <= 0xFFFFFFFF:
        return b"\xfe" + struct.pack("<I", n)
    return b"\xff" + struct.pack("<Q", n)


class Reader:
    """Reads a serialisation; every read checks what is left."""

    def __init__(self, data: bytes):
        self.data, self.pos = data, 0

    def take(self, n: int) -> bytes:
        if n < 0 or self.pos + n > len(self.data):
            raise ValueError("truncated")
        out = self.data[self.pos:self.pos + n]
        self.pos += n
        return out

    def varint(self) -> int:
        first = self.take(1)[0]
        if first < 0xFD:
            return first
        return int.from_bytes(self.take({0xFD: 2, 0xFE: 4, 0xFF: 8}[first]), "little")

    def left(self) -> int:
        return len(self.data) - self.pos


def script_number_push(n: int) -> bytes:
    """`CScript() << n` for the BIP34 height: OP_1..OP_16 for 1..16."""
    if n == 0:
        return b"\x00"
    if 1 <= n <= 16:
        return bytes([0x50 + n])
    body = bytearray()
    while n:
        body.append(n & 0xFF)
        n >>= 8
    if body[-1] & 0x80:
        body.append(0)
    return bytes([len(body)]) + bytes(body)


# --- Bech32 / Bech32m (BIP173, BIP350) ---

_CHARSET = "qpzry9x8gf2tvdw0s3jn54khce6mua7l"
_BECH32M = 0x2BC830A3


def _polymod(values):
    gen = [0x3B6A57B2, 0x26508E6D, 0x1EA119FA, 0x3D4233DD, 0x2A1462B3]
    chk = 1
    for v in values:
        top = chk >> 25
        chk = (chk & 0x1FFFFFF) << 5 ^ v
        for i in range(5):
            chk ^= gen[i] if (top >> i) & 1 else 0
    return chk


def _hrp_expand(hrp):
    return [ord(x) >> 5 for x in hrp] + [0] + [ord(x) & 31 for x in hrp]


def _convert(data, frombits, tobits, pad):
    acc = bits = 0
    out = []
    for v in data:
        acc = (acc << frombits) | v
        bits += frombits
        while bits >= tobits:
            bits -= tobits
            out.append((acc >> bits) & ((1 << tobits) - 1))
    if pad and bits:
        out.append((acc << (tobits - bits)) & ((1 << tobits) - 1))
    elif not pad and (bits >= frombits or (acc << (tobits - bits)) & ((1 << tobits) - 1)):
        raise ValueError("bad padding")
    return out


def encode_address(hrp: str, version: int, program: bytes) -> str:
    data = [version] + _convert(program, 8, 5, True)
    const = 1 if version == 0 else _BECH32M
    poly = _polymod(_hrp_expand(hrp) + data + [0] * 6) ^ const
    checksum = [(poly >> 5 * (5 - i)) & 31 for i in range(6)]
    return hrp + "1" + "".join(_CHARSET[d] for d in data + checksum)


def decode_address(address: str):
    """(hrp, version, program) of a witness address; ValueError otherwise."""
    address = address.lower()
    sep = address.rfind("1")
    hrp, data = address[:sep], [_CHARSET.index(c) for c in address[sep + 1:]]
    const = _polymod(_hrp_expand(hrp) + data)
    version = data[0]
    if const != (1 if version == 0 else _BECH32M):
        raise ValueError("checksum")
    program = bytes(_convert(data[1:-6], 5, 8, False))
    return hrp, version, program


def payout_script(address: str) -> bytes:
    _, version, program = decode_address(address)
    return bytes([0 if version == 0 else 0x50 + version, len(program)]) + program


# --- transactions ---

def _read_tx(r: Reader):
    """Reads one whole transaction at r: (version, inputs and outputs, lock
    time, has_witness), the parts its txid covers."""
    version = r.take(4)
    witness = r.left() >= 2 and r.data[r.pos] == 0 and r.data[r.pos + 1] == 1
    if witness:
        r.take(2)
    start = r.pos
    inputs = r.varint()
    for _ in range(inputs):
        r.take(36)
        r.take(r.varint())
        r.take(4)
    for _ in range(r.varint()):
        r.take(8)
        r.take(r.varint())
    body = r.data[start:r.pos]
    if witness:
        for _ in range(inputs):
            for _ in range(r.varint()):
                r.take(r.varint())
    return version, body, r.take(4), witness


def tx_ids(raw: bytes):
    """(txid, wtxid, has_witness) in internal byte order, from a whole transaction."""
    r = Reader(raw)
    version, body, lock, witness = _read_tx(r)
    if r.left():
        raise ValueError("bytes after the transaction")
    return dsha(version + body + lock), dsha(raw), witness


def _p2pkh(rng) -> bytes:
    return b"\x76\xa9\x14" + rng.randbytes(20) + b"\x88\xac"


def make_transaction(rng: random.Random, segwit: bool, spend: bytes | None = None) -> bytes:
    """A transaction that looks real: one input (spending `spend`'s first
    output when given), a signature and key in the scriptSig or witness, two
    outputs."""
    prevout = (spend or rng.randbytes(32)) + struct.pack("<I", 0 if spend else rng.randrange(4))
    sig = b"\x30\x44" + rng.randbytes(68) + b"\x01"
    key = b"\x02" + rng.randbytes(32)
    outputs = varint(2)
    for _ in range(2):
        outputs += struct.pack("<Q", rng.randrange(10_000, 5_000_000)) + varint(25) + _p2pkh(rng)
    if not segwit:
        script = varint(len(sig)) + sig + varint(len(key)) + key
        return (struct.pack("<I", 2) + varint(1) + prevout + varint(len(script)) + script + b"\xfd\xff\xff\xff"
                + outputs + struct.pack("<I", 0))
    witness = varint(2) + varint(len(sig)) + sig + varint(len(key)) + key
    return (struct.pack("<I", 2) + b"\x00\x01" + varint(1) + prevout + varint(0) + b"\xfd\xff\xff\xff"
            + outputs + witness + struct.pack("<I", 0))


def merkle_root(hashes):
    level = list(hashes)
    if not level:
        return bytes(32)
    while len(level) > 1:
        if len(level) % 2:
            level.append(level[-1])
        level = [dsha(level[i] + level[i + 1]) for i in range(0, len(level), 2)]
    return level[0]


class BlockRefused(Exception):
    """A submitted block is invalid; the argument is the node's reason text."""


def check_block(raw: bytes, *, prev: bytes, bits: int, height: int, coinbase_value: int, txs: list,
                payout: bytes, segwit: bool = True):
    """The complete check of a submitted block against the template it was
    built on.  Returns (block hash internal order, coinbase scriptSig, header);
    raises BlockRefused with a reason as a node gives it."""
    try:
        r = Reader(raw)
        header = r.take(80)
        count = r.varint()
        # The coinbase, parsed by hand to see its witness.
        cb_start = r.pos
        r.take(4)
        cb_witness = r.data[r.pos] == 0 and r.data[r.pos + 1] == 1
        if cb_witness:
            r.take(2)
        if r.varint() != 1:
            raise BlockRefused("bad-cb-missing")
        prevout = r.take(36)
        script_sig = r.take(r.varint())
        r.take(4)
        outputs = []
        for _ in range(r.varint()):
            value = struct.unpack("<Q", r.take(8))[0]
            outputs.append((value, r.take(r.varint())))
        witness_items = []
        if cb_witness:
            witness_items = [r.take(r.varint()) for _ in range(r.varint())]
        r.take(4)
        coinbase = r.data[cb_start:r.pos]
        raw_txs = []
        for _ in range(count - 1):
            start = r.pos
            _read_tx(r)
            raw_txs.append(raw[start:r.pos])
        if r.left():
            raise BlockRefused("bytes after the last transaction")
    except (ValueError, IndexError, KeyError):
        raise BlockRefused("block decode failed")

    version, prev_field, root_field, ntime, nbits, nonce = struct.unpack("<I32s32sIII", header)
    digest = dsha(header)
    if prev_field != prev:
        raise BlockRefused("inconclusive-not-best-prevblk")
    if nbits != bits:
        raise BlockRefused("bad-diffbits")
    if int.from_bytes(digest, "little") > target_of_bits(bits):
        raise BlockRefused("high-hash")
    if prevout != bytes(32) + b"\xff\xff\xff\xff":
        raise BlockRefused("bad-cb-missing")
    if not 2 <= len(script_sig) <= 100:
        raise BlockRefused("bad-cb-length")
    if not script_sig.startswith(script_number_push(height)):
        raise BlockRefused("bad-cb-height")
    if raw_txs != [t["raw"] for t in txs]:
        raise BlockRefused("transactions differ from the template's")
    cb_txid, _, _ = tx_ids(coinbase)
    if merkle_root([cb_txid] + [tx_ids(t)[0] for t in raw_txs]) != root_field:
        raise BlockRefused("bad-txnmrklroot")
    total = sum(v for v, _ in outputs)
    if total > coinbase_value:
        raise BlockRefused("bad-cb-amount")
    paid = [v for v, s in outputs if s == payout]
    if paid != [coinbase_value]:
        raise BlockRefused("the coinbase does not pay coinbasevalue to the address's script")
    commitments = [s for v, s in outputs if len(s) >= 38 and s[:6] == COMMITMENT_HEADER]
    any_witness = any(tx_ids(t)[2] for t in raw_txs)
    if segwit and (commitments or any_witness):
        if not commitments:
            raise BlockRefused("unexpected-witness")
        if witness_items != [bytes(32)]:
            raise BlockRefused("bad-witness-nonce-size")
        wroot = merkle_root([bytes(32)] + [tx_ids(t)[1] for t in raw_txs])
        if commitments[-1][6:38] != dsha(wroot + witness_items[0]):
            raise BlockRefused("bad-witness-merkle-match")
    elif cb_witness:
        raise BlockRefused("unexpected-witness")
    return digest, script_sig, header
