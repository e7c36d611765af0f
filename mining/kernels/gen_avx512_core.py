#!/usr/bin/env python3
"""Writes sha256d_avx512_core.S, the AVX-512 loop of the nonce scan.

    python3 mining/kernels/gen_avx512_core.py > mining/kernels/sha256d_avx512_core.S
    python3 mining/kernels/gen_avx512_core.py --check mining/kernels/sha256d_avx512_core.S

Each pass hashes 32 nonces in two independent streams of sixteen lanes: the
inner hash's second block from round 4 on, the outer hash to round 60 (whose
new e, with IV7 added, is digest word 7), and one 32-bit mask of the nonces
whose word 7 is within the limit. The work area and its offsets are in
sha256d_avx512_core.h; sha256d_avx512.cpp fills it.

Why assembly: two streams need sixteen registers for their state alone, and
compilers then spill state and temporaries to memory in every round. Here
each stream owns eight state registers (zmm0..7, zmm8..15) and eight
temporaries (zmm16..23, zmm24..31), and the instructions of the two streams
alternate, so that one stream's work fills the gaps while the other waits on
its chain. The state never moves: the generator renames the registers each
round. A fully unrolled pass would be about 40 KB of code, more than the
instruction caches hold, so the long runs are loops: eight rounds (after
which every name is back in its register) and two schedule words a pass.

Order of one pass: the nonce words; the message words 18..63, which depend
on the nonce only (the ones the nonce does not reach, and the fixed padding
words, are in the area); rounds 4..63 and the midstate: the inner digest,
stored as outer words 0..7; outer words 16..61; outer rounds 1..60.
Per round and stream (vprord and vpternlogd do a rotation and any
three-input function in one instruction):
    h += W + K; h += S1(e) + Ch(e, f, g); d += h; h += S0(a) + Maj(a, b, c)
"""

from asm_writer import file_end, function_end, function_start, write_or_check

STREAMS = 2

# 32-bit constants in the area, as the header names them (AVX512_C + 4 * index).
CONSTANTS = [
    'W18P', 'W19P', 'HPAD', 'HBITS', 'W16', 'W17', 'S0_HBITS', 'W31P', 'W32P',
    'OUT_A1', 'OUT_E1', 'S1_DBITS', 'DBITS', 'S0_DPAD', 'DPAD', 'S0_DBITS',
    'K60_IV7', 'LIMIT', 'BYTES',
]

out = []


def emit(line):
    out.append('\t' + line)


def label(name):
    out.append(f'.L{name}:')


def comment(text):
    out.append(f'// {text}')


def const(name):
    return f'AVX512_C+{4 * CONSTANTS.index(name)}(%rdi){{1to16}}'


def scalar(field, i):
    return f'{field}+{4 * i}(%rdi)'


def word(area, t, s):
    return f'{area}+{(2 * t + s) * 64}(%rdi)'


def rel(base, t, s):
    # Word t (relative to the pointer's word) of stream s, through a pointer.
    off = (2 * t + s) * 64
    return f'{off}({base})' if off else f'({base})'


def zmm(n):
    return f'%zmm{n}'


def temps(s):
    return [zmm(16 + 8 * s + i) for i in range(8)]


# The state registers of each stream in the order a..h; renamed every round.
state = {}


def reset_state():
    for s in range(STREAMS):
        state[s] = [zmm(8 * s + i) for i in range(8)]


def interleave(per_stream):
    # One instruction of each stream in turn.
    longest = max(len(ops) for ops in per_stream)
    for i in range(longest):
        for ops in per_stream:
            if i < len(ops):
                emit(ops[i])


SIGMAS = {
    'S0': (('vprord', 2), ('vprord', 13), ('vprord', 22)),
    'S1': (('vprord', 6), ('vprord', 11), ('vprord', 25)),
    's0': (('vprord', 7), ('vprord', 18), ('vpsrld', 3)),
    's1': (('vprord', 17), ('vprord', 19), ('vpsrld', 10)),
}


def sigma(kind, src, dst, t1, t2):
    ops = [f'{op} ${n}, {src}, {reg}' for (op, n), reg in zip(SIGMAS[kind], (dst, t1, t2))]
    ops.append(f'vpternlogd $0x96, {t2}, {t1}, {dst}')  # three-way xor
    return ops


def schedule_word(terms, dst, t):
    """W = the sum of terms, each ('s0', x), ('s1', x) or ('add', x); stored
    to dst, a memory operand. Uses temporaries t[0..5]."""
    ops = []
    sigmas = [x for x in terms if x[0] != 'add']
    adds = [x[1] for x in terms if x[0] == 'add']
    for i, (kind, src) in enumerate(sigmas):
        ops += sigma(kind, src, t[3 * i], t[3 * i + 1], t[3 * i + 2])
    if len(sigmas) == 2:
        ops.append(f'vpaddd {t[3]}, {t[0]}, {t[0]}')
    if not sigmas:
        ops.append(f'vmovdqa32 {adds.pop(0)}, {t[0]}')
    ops += [f'vpaddd {x}, {t[0]}, {t[0]}' for x in adds]
    ops.append(f'vmovdqa32 {t[0]}, {dst}')
    return ops


def round_ops(s, w, k, need_a=True):
    """One round of stream s with message word w and constant k (memory
    operands); need_a=False leaves out the new a, which nothing reads."""
    a, b, c, d, e, f, g, h = state[s]
    t = temps(s)
    ops = [f'vpaddd {w}, {h}, {h}', f'vpaddd {k}, {h}, {h}']
    ops += sigma('S1', e, t[0], t[1], t[2])
    ops += [f'vmovdqa32 {e}, {t[3]}', f'vpternlogd $0xca, {g}, {f}, {t[3]}',  # e ? f : g
            f'vpaddd {t[0]}, {h}, {h}', f'vpaddd {t[3]}, {h}, {h}', f'vpaddd {h}, {d}, {d}']
    if need_a:
        ops += sigma('S0', a, t[4], t[5], t[6])
        ops += [f'vmovdqa32 {a}, {t[7]}', f'vpternlogd $0xe8, {c}, {b}, {t[7]}',  # majority
                f'vpaddd {t[4]}, {h}, {h}', f'vpaddd {t[7]}, {h}, {h}']
    state[s] = [h, a, b, c, d, e, f, g]
    return ops


def byte_swap(src, dst, t):
    # Bytes 3 and 1 of src rotated right by 8, bytes 2 and 0 of it rotated by
    # 24: mask ? x : y is the truth table 0xe4 of (x, y, mask).
    return [f'vprord $8, {src}, {dst}', f'vprord $24, {src}, {t}',
            f'vpternlogd $0xe4, {const("BYTES")}, {t}, {dst}']


def schedule_loop(name, area, first, last):
    """Words first..last (an even count) with the general schedule, two a
    pass; W[t-2] and W[t-1] stay in registers t[6], t[7] between passes."""
    for s in range(STREAMS):
        t = temps(s)
        emit(f'vmovdqa32 {word(area, first - 2, s)}, {t[6]}')
        emit(f'vmovdqa32 {word(area, first - 1, s)}, {t[7]}')
    emit(f'lea {word(area, first, 0)}, %r8')
    emit(f'lea {word(area, last + 1, 0)}, %r10')
    label(name)
    per_stream = []
    for s in range(STREAMS):
        t = temps(s)
        ops = []
        for j, prev in ((0, t[6]), (1, t[7])):
            ops += sigma('s1', prev, t[0], t[1], t[2])
            ops += sigma('s0', rel('%r8', j - 15, s), t[3], t[4], t[5])
            ops += [f'vpaddd {t[3]}, {t[0]}, {t[0]}', f'vpaddd {rel("%r8", j - 7, s)}, {t[0]}, {t[0]}',
                    f'vpaddd {rel("%r8", j - 16, s)}, {t[0]}, {prev}',
                    f'vmovdqa32 {prev}, {rel("%r8", j, s)}']
        per_stream.append(ops)
    interleave(per_stream)
    emit(f'add ${2 * STREAMS * 64}, %r8')
    emit('cmp %r10, %r8')
    emit(f'jne .L{name}')


def rounds_loop(name, area, first, count):
    """Rounds first..first+count-1 (count a multiple of 8), eight a pass."""
    emit(f'lea {word(area, first, 0)}, %r8')
    emit(f'lea {scalar("AVX512_K", first)}, %r9')
    emit(f'lea {word(area, first + count, 0)}, %r10')
    label(name)
    per_stream = [[] for _ in range(STREAMS)]
    for i in range(8):
        for s in range(STREAMS):
            per_stream[s] += round_ops(s, rel('%r8', i, s), f'{4 * i}(%r9){{1to16}}' if i else '(%r9){1to16}')
    interleave(per_stream)
    emit(f'add ${8 * STREAMS * 64}, %r8')
    emit('add $32, %r9')
    emit('cmp %r10, %r8')
    emit(f'jne .L{name}')


def rounds(area, first, last, need_a=True):
    per_stream = [[] for _ in range(STREAMS)]
    for r in range(first, last + 1):
        for s in range(STREAMS):
            per_stream[s] += round_ops(s, word(area, r, s), scalar('AVX512_K', r) + '{1to16}', need_a)
    interleave(per_stream)


def partial_schedule(area, formulas):
    for t, terms in formulas:
        per_stream = []
        for s in range(STREAMS):
            resolved = []
            for kind, x in terms:
                resolved.append((kind, const(x) if isinstance(x, str) else word(area, x, s)))
            per_stream.append(schedule_word(resolved, word(area, t, s), temps(s)))
        interleave(per_stream)


# Inner words 18..33: W4..W15 are padding and W16, W17 do not depend on the
# nonce, so most terms are constants (folded into W18P, W19P, W31P, W32P).
INNER_PARTIAL = [
    (18, [('s0', 3), ('add', 'W18P')]),
    (19, [('add', 3), ('add', 'W19P')]),
    (20, [('s1', 18), ('add', 'HPAD')]),
    (21, [('s1', 19)]),
    (22, [('s1', 20), ('add', 'HBITS')]),
    (23, [('s1', 21), ('add', 'W16')]),
    (24, [('s1', 22), ('add', 'W17')]),
] + [(t, [('s1', t - 2), ('add', t - 7)]) for t in range(25, 30)] + [
    (30, [('s1', 28), ('add', 23), ('add', 'S0_HBITS')]),
    (31, [('s1', 29), ('add', 24), ('add', 'W31P')]),
    (32, [('s1', 30), ('add', 25), ('add', 'W32P')]),
    (33, [('s1', 31), ('s0', 18), ('add', 26), ('add', 'W17')]),
]

# Outer words 16..31: W8 is the padding bit, W9..W14 zero, W15 the length.
OUTER_PARTIAL = [
    (16, [('s0', 1), ('add', 0)]),
    (17, [('s0', 2), ('add', 1), ('add', 'S1_DBITS')]),
] + [(t, [('s1', t - 2), ('s0', t - 15), ('add', t - 16)]) for t in range(18, 22)] + [
    (22, [('s1', 20), ('s0', 7), ('add', 6), ('add', 'DBITS')]),
    (23, [('s1', 21), ('add', 16), ('add', 7), ('add', 'S0_DPAD')]),
    (24, [('s1', 22), ('add', 17), ('add', 'DPAD')]),
] + [(t, [('s1', t - 2), ('add', t - 7)]) for t in range(25, 30)] + [
    (30, [('s1', 28), ('add', 23), ('add', 'S0_DBITS')]),
    (31, [('s1', 29), ('s0', 16), ('add', 24), ('add', 'DBITS')]),
]


def scan_function(name):
    reset_state()
    out.append('')
    out.extend(function_start(name, 6))
    label('group')

    comment('W3 of each lane (its nonce, bytes reversed), and the inner state after round 3.')
    per_stream = []
    for s in range(STREAMS):
        t = temps(s)
        a, b, c, d, e, f, g, h = state[s]
        ops = ['vpbroadcastd %esi, ' + t[0], f'vpaddd {scalar("AVX512_IOTA", 16 * s)}, {t[0]}, {t[0]}']
        ops += byte_swap(t[0], t[1], t[2])
        ops.append(f'vmovdqa32 {t[1]}, {word("AVX512_WIN", 3, s)}')
        ops.append(f'vpaddd {scalar("AVX512_STATE3", 0)}{{1to16}}, {t[1]}, {a}')
        ops.append(f'vpaddd {scalar("AVX512_STATE3", 4)}{{1to16}}, {t[1]}, {e}')
        for i, reg in ((1, b), (2, c), (3, d), (5, f), (6, g), (7, h)):
            ops.append(f'vpbroadcastd {scalar("AVX512_STATE3", i)}, {reg}')
        per_stream.append(ops)
    interleave(per_stream)

    comment('Inner words 18..63.')
    partial_schedule('AVX512_WIN', INNER_PARTIAL)
    schedule_loop('inner_schedule', 'AVX512_WIN', 34, 63)

    comment('Inner rounds 4..63, then the midstate added: outer words 0..7.')
    rounds_loop('inner_rounds', 'AVX512_WIN', 4, 56)
    rounds('AVX512_WIN', 60, 63)
    per_stream = []
    for s in range(STREAMS):
        ops = []
        for i, reg in enumerate(state[s]):
            ops.append(f'vpaddd {scalar("AVX512_MID", i)}{{1to16}}, {reg}, {reg}')
            ops.append(f'vmovdqa32 {reg}, {word("AVX512_WOUT", i, s)}')
        per_stream.append(ops)
    interleave(per_stream)

    comment('The outer state after round 0, which runs on the IV and W0 alone.')
    per_stream = []
    for s in range(STREAMS):
        a, b, c, d, e, f, g, h = state[s]
        ops = [f'vpaddd {const("OUT_E1")}, {a}, {e}', f'vpaddd {const("OUT_A1")}, {a}, {a}']
        for i, reg in ((0, b), (1, c), (2, d), (4, f), (5, g), (6, h)):
            ops.append(f'vpbroadcastd {scalar("AVX512_IV", i)}, {reg}')
        per_stream.append(ops)
    interleave(per_stream)

    comment('Outer words 16..61 (60 is the last one read).')
    partial_schedule('AVX512_WOUT', OUTER_PARTIAL)
    schedule_loop('outer_schedule', 'AVX512_WOUT', 32, 61)

    comment('Outer rounds 1..59; no a after round 56 is read.')
    rounds_loop('outer_rounds', 'AVX512_WOUT', 1, 56)
    rounds('AVX512_WOUT', 57, 59, need_a=False)

    comment('Round 60, only its new e: with IV7 added, H7. Then the word-7 test.')
    per_stream = []
    for s in range(STREAMS):
        a, b, c, d, e, f, g, h = state[s]
        t = temps(s)
        ops = [f'vpaddd {word("AVX512_WOUT", 60, s)}, {h}, {h}', f'vpaddd {const("K60_IV7")}, {h}, {h}']
        ops += sigma('S1', e, t[0], t[1], t[2])
        ops += [f'vmovdqa32 {e}, {t[3]}', f'vpternlogd $0xca, {g}, {f}, {t[3]}',
                f'vpaddd {t[0]}, {h}, {h}', f'vpaddd {t[3]}, {h}, {h}', f'vpaddd {h}, {d}, {d}']
        ops += byte_swap(d, t[4], t[5])
        ops.append(f'vpcmpud $2, {const("LIMIT")}, {t[4]}, %k{1 + s}')  # word 7 <= limit
        per_stream.append(ops)
    interleave(per_stream)
    emit('kmovw %k1, %eax')
    emit('kmovw %k2, %r11d')
    emit('shl $16, %r11d')
    emit('or %r11d, %eax')
    emit('mov %eax, (%rcx)')
    emit(f'add ${16 * STREAMS}, %esi')
    emit('add $4, %rcx')
    emit('dec %edx')
    emit('jnz .Lgroup')
    emit('vzeroupper')
    emit('ret')
    out.extend(function_end(name))


def generate():
    out.append('// Written by gen_avx512_core.py; edit that, not this.')
    out.append('#include "mining/kernels/sha256d_avx512_core.h"')
    out.append('')
    out.append('// void vorn_avx512_scan(void* area, uint32_t first, uint32_t groups, uint32_t* masks):')
    out.append('// area in %rdi, first nonce in %esi, groups of 32 nonces in %edx (at least 1),')
    out.append('// one 32-bit mask per group in %rcx. Clobbers rax, r8..r11, zmm0..zmm31, k1, k2.')
    out.append('\t.text')
    scan_function('vorn_avx512_scan')
    out.extend(file_end())
    return '\n'.join(out) + '\n'


if __name__ == '__main__':
    write_or_check(generate, 'gen_avx512_core.py')
