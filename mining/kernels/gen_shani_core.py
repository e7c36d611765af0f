#!/usr/bin/env python3
"""Writes sha256d_shani_core.S, the SHA-NI loop of the nonce scan.

    python3 mining/kernels/gen_shani_core.py > mining/kernels/sha256d_shani_core.S
    python3 mining/kernels/gen_shani_core.py --check mining/kernels/sha256d_shani_core.S

Each pass hashes four nonces side by side: it sets up the inner hash's second
block from round 4 on, runs it, takes the digest as the outer message, runs
the outer hash to round 60 (whose new e is, with IV7 added, digest word 7),
and stores one mask byte of the nonces whose word 7 is within the limit. The
work area and its offsets are in sha256d_shani_core.h.

Why assembly: with four streams the state (2 registers each), the newest
message group (1 each) and the temporaries fill all sixteen xmm registers.
Compilers spill the round state there, and every spilled state register puts
a store and a reload (about 9 cycles) on a chain of sha256rnds2 that must
issue every 4 cycles. Here the round state and the newest group never leave
their registers; the older message groups live in the work area and are read
as memory operands, off the critical paths. The output is committed; a test
checks that it is what this script writes.

Per group of four rounds and stream (g >= 8):
    x    = W(g-4) + sigma0 terms              sha256msg1, W(g-3) from memory
    x   += W[t-7..t-4]                        palignr of the newest group and W(g-2)
    W(g) = x + sigma1 terms                   sha256msg2 with the newest group
    xmm0 = W(g) + K                           two sha256rnds2, the second on the high half
Registers: xmm0 K+W, then per stream s: ABEF and CDGH in xmm(1+2s), xmm(2+2s)
at the start (the names swap with every sha256rnds2 and come back after each
pair), the newest group in one of xmm9..xmm15, and three temporaries.
"""

from asm_writer import file_end, function_end, function_start, write_or_check

STREAMS = 4

out = []


def emit(line):
    out.append('\t' + line)


def area(field, offset=0):
    return f'{field}+{offset}(%rdi)' if offset else f'{field}(%rdi)'


def win(s, g):
    return area('SHANI_WIN', (s * 16 + g) * 16)


def wout(s, g):
    return area('SHANI_WOUT', (s * 16 + g) * 16)


def k(g):
    return area('SHANI_K', g * 16)


# Register names as the body of the loop goes; reset for each function.
abef, cdgh, newest, spare = {}, {}, {}, []
# VEX forms (AVX): three-operand palignr and paddd save two copies per group.
vex = False


def reset_registers():
    abef.clear()
    cdgh.clear()
    newest.clear()
    for s in range(STREAMS):
        abef[s] = f'%xmm{1 + 2 * s}'
        cdgh[s] = f'%xmm{2 + 2 * s}'
        newest[s] = f'%xmm{9 + s}'
    spare[:] = ['%xmm13', '%xmm14', '%xmm15']


def two_rounds(s):
    # sha256rnds2 writes the new ABEF over CDGH; the old ABEF is the new CDGH.
    emit(f'sha256rnds2 %xmm0, {abef[s]}, {cdgh[s]}')
    abef[s], cdgh[s] = cdgh[s], abef[s]


def four_rounds(s):
    """Rounds 4g..4g+3 with K+W of the group in xmm0."""
    two_rounds(s)
    emit('pshufd $0x0e, %xmm0, %xmm0')
    two_rounds(s)


def fixed_four_rounds(s, field, pair):
    """Four rounds whose K+W is fixed: both halves are ready in the area."""
    emit(f'movq {area(field, pair * 32)}, %xmm0')
    two_rounds(s)
    emit(f'movq {area(field, pair * 32 + 16)}, %xmm0')
    two_rounds(s)


def scheduled_group(s, g, group, fixed_x=None, fixed_s0=None, w7=True, store=True):
    """W(g) of stream s into a new register for the newest group, K+W into xmm0.

    fixed_x: the whole msg2 input is a constant. fixed_s0: the msg1 part is.
    w7: add W[t-7..t-4] (false where those words are all zero).
    store: keep W(g) in the area for the groups that read it later."""
    x = spare.pop(0)
    if fixed_x is not None:
        emit(f'movdqa {fixed_x}, {x}')
    elif fixed_s0 is not None:
        emit(f'movdqa {fixed_s0}, {x}')
    else:
        emit(f'movdqa {group(s, g - 4)}, {x}')
        emit(f'sha256msg1 {group(s, g - 3)}, {x}')
    if w7 and fixed_x is None:
        t = spare.pop(0)
        if vex:
            emit(f'vpalignr $4, {group(s, g - 2)}, {newest[s]}, {t}')
        else:
            emit(f'movdqa {newest[s]}, {t}')
            emit(f'palignr $4, {group(s, g - 2)}, {t}')
        emit(f'paddd {t}, {x}')
        spare.append(t)
    emit(f'sha256msg2 {newest[s]}, {x}')
    if store:
        emit(f'movdqa {x}, {group(s, g)}')
    spare.append(newest[s])
    newest[s] = x
    if vex:
        emit(f'vpaddd {k(g)}, {x}, %xmm0')
    else:
        emit(f'movdqa {x}, %xmm0')
        emit(f'paddd {k(g)}, %xmm0')


def scheduled_groups(first, last, group, special):
    # W(g) is read from the area two, three and four groups on (palignr,
    # msg1), and W44..W55 once more for W60: groups 14 and 15 are never read.
    for g in range(first, last + 1):
        for s in range(STREAMS):
            scheduled_group(s, g, group, store=(g <= 13), **special.get(g, {}))
            four_rounds(s)


def setup_stream(s):
    """Nonce esi+s: W3 = its bytes read big-endian, added to a and e after
    round 3 and to W19, and sigma0(W3) added to W18."""
    emit(f'lea {s}(%rsi), %eax')
    emit('bswap %eax')
    emit('mov %eax, %r8d')
    emit('mov %eax, %r9d')
    emit('ror $7, %r8d')
    emit('ror $18, %r9d')
    emit('xor %r9d, %r8d')
    emit('mov %eax, %r9d')
    emit('shr $3, %r9d')
    emit('xor %r9d, %r8d')      # sigma0(W3)
    emit('shl $32, %rax')
    emit('or %r8, %rax')        # sigma0(W3) | W3 << 32
    t = spare[0]
    emit(f'movq %rax, {t}')     # sigma0(W3), W3, 0, 0
    emit(f'pshufd $0x66, {t}, {abef[s]}')    # 0, W3, 0, W3: lanes e and a
    emit(f'paddd {area("SHANI_ABEF3")}, {abef[s]}')
    emit(f'movdqa {area("SHANI_CDGH3")}, {cdgh[s]}')
    emit(f'pshufd $0x4a, {t}, {newest[s]}')  # 0, 0, sigma0(W3), W3
    emit(f'paddd {area("SHANI_W16")}, {newest[s]}')
    emit(f'movdqa {newest[s]}, {win(s, 4)}')


def scan_function(name, use_vex):
    global vex
    vex = use_vex
    reset_registers()
    out.append('')
    out.extend(function_start(name, 5))
    if vex:
        # Legacy-SSE instructions after dirty upper YMM halves are slow on
        # some CPUs; callers normally leave them clean, this makes sure.
        emit('vzeroupper')
    # No value stays in a register from one pass to the next (constants are
    # memory operands), so the names tracked here may have rotated by the end
    # of the body: the next pass starts over from the names below.
    out.append(f'.L{name}_group:')
    out.append('// Inner hash from round 4: state and W16..W19 for each nonce.')
    for s in range(STREAMS):
        setup_stream(s)
    for pair in range(3):  # inner groups 1..3
        for s in range(STREAMS):
            fixed_four_rounds(s, 'SHANI_KW_IN', pair)
    for s in range(STREAMS):
        emit(f'movdqa {newest[s]}, %xmm0')
        emit(f'paddd {k(4)}, %xmm0')
        four_rounds(s)
    # Group 5 reads only fixed words and W16; groups 6 and 7 have a fixed msg1.
    scheduled_groups(5, 15, win, {
        5: dict(fixed_x=area('SHANI_X5')),
        6: dict(fixed_s0=area('SHANI_IN_S0_6')),
        7: dict(fixed_s0=area('SHANI_IN_S0_7')),
    })

    out.append('// Digest = midstate + state: the outer W0..W7. Then outer groups 0..3.')
    for s in range(STREAMS):
        a, c = abef[s], cdgh[s]
        w0 = newest[s]  # the inner hash's newest group is needed no more
        emit(f'paddd {area("SHANI_MID")}, {a}')
        emit(f'paddd {area("SHANI_MID", 16)}, {c}')
        emit(f'pshufd $0x1b, {a}, {a}')  # a b e f
        emit(f'pshufd $0xb1, {c}, {c}')  # g h c d
        emit(f'movdqa {a}, {w0}')
        emit(f'pblendw $0xf0, {c}, {w0}')  # a b c d
        emit(f'palignr $8, {a}, {c}')      # e f g h
        emit(f'movdqa {w0}, {wout(s, 0)}')
        emit(f'movdqa {c}, {wout(s, 1)}')
        emit(f'movdqa {w0}, %xmm0')
        emit(f'movdqa {c}, {w0}')  # keep W4..W7 while c takes the IV
        emit(f'movdqa {area("SHANI_IV")}, {a}')
        emit(f'movdqa {area("SHANI_IV", 16)}, {c}')
        emit(f'paddd {k(0)}, %xmm0')
        four_rounds(s)
        emit(f'movdqa {w0}, %xmm0')
        emit(f'paddd {k(1)}, %xmm0')
        four_rounds(s)
        emit(f'movdqa {wout(s, 3)}, {newest[s]}')
    for pair in range(2):  # outer groups 2 and 3
        for s in range(STREAMS):
            fixed_four_rounds(s, 'SHANI_KW_OUT', pair)
    # Group 4's W[t-7..t-4] are W9..W12, all zero; group 6 has a fixed msg1.
    out.append('// Outer groups 4..14.')
    scheduled_groups(4, 14, wout, {
        4: dict(w7=False),
        6: dict(fixed_s0=area('SHANI_OUT_S0_6')),
    })

    # Round 60 only for W60 and the new e, which lands in lane 0 of the new
    # ABEF: with IV7 added that is H7, digest word 7 read big-endian.
    out.append('// Round 60: W60 from msg1/msg2 (lanes 1..3 unused), then its new e.')
    for s in range(STREAMS):
        x, t = spare[0], spare[1]
        emit(f'movdqa {wout(s, 11)}, {x}')
        emit(f'sha256msg1 {wout(s, 12)}, {x}')
        emit(f'movdqa {newest[s]}, {t}')
        emit(f'palignr $4, {wout(s, 13)}, {t}')
        emit(f'paddd {t}, {x}')
        emit(f'sha256msg2 {newest[s]}, {x}')
        emit(f'paddd {k(15)}, {x}')
        emit(f'movdqa {x}, %xmm0')
        emit(f'sha256rnds2 %xmm0, {abef[s]}, {cdgh[s]}')  # new ABEF in the CDGH register
    out.append('// H7 of the four nonces side by side; lanes whose word 7 <= limit set mask bits.')
    e0, e1, e2, e3 = (cdgh[s] for s in range(STREAMS))
    emit(f'punpckldq {e1}, {e0}')
    emit(f'punpckldq {e3}, {e2}')
    emit(f'punpcklqdq {e2}, {e0}')
    emit(f'paddd {area("SHANI_IV7")}, {e0}')
    emit(f'pshufb {area("SHANI_BSWAP")}, {e0}')
    emit(f'movdqa {area("SHANI_LIMIT")}, {e1}')
    emit(f'pmaxud {e0}, {e1}')
    emit(f'pcmpeqd {area("SHANI_LIMIT")}, {e1}')  # max(word7, limit) == limit
    emit(f'movmskps {e1}, %eax')
    emit('movb %al, (%rcx)')
    emit('add $4, %esi')
    emit('inc %rcx')
    emit('dec %edx')
    emit(f'jnz .L{name}_group')
    emit('ret')
    out.extend(function_end(name))


def generate():
    out.append('// Written by gen_shani_core.py; edit that, not this.')
    out.append('#include "mining/kernels/sha256d_shani_core.h"')
    out.append('')
    out.append('// void vorn_shani_scan(void* area, uint32_t first, uint32_t groups, uint8_t* masks):')
    out.append('// area in %rdi, first nonce in %esi, groups of four nonces in %edx (at least 1),')
    out.append('// one mask byte per group in %rcx. Clobbers rax, r8, r9, xmm0..xmm15.')
    out.append('// vorn_shani_scan_avx is the same with VEX forms where they save copies.')
    out.append('\t.text')
    scan_function('vorn_shani_scan', False)
    scan_function('vorn_shani_scan_avx', True)
    out.extend(file_end())
    return '\n'.join(out) + '\n'


if __name__ == '__main__':
    write_or_check(generate, 'gen_shani_core.py')
