"""What the assembly generators (gen_*_core.py) share: the lines that open
and close a function and the file, for ELF (Linux) and COFF (Windows) from
one source, and the command line: print the generated file, or check that
the committed one is exactly what the generator writes (a test runs the
check, so an edit to one without the other fails the build's tests).

The .S files go through the C preprocessor, so the object format is chosen
there: __ELF__ is defined for ELF targets only. The functions keep the
System V calling convention everywhere; on Windows their C++ declarations
say so (VORN_SYSV_ABI in asm_abi.h)."""

import sys


def function_start(name, align_log2):
    """The lines before a global function's first instruction."""
    return [
        f'\t.globl {name}',
        '#if defined(__ELF__)',
        f'\t.type {name}, @function',
        '#endif',
        f'\t.p2align {align_log2}',
        f'{name}:',
    ]


def function_end(name):
    """The lines after a function's last instruction: its size, for ELF."""
    return [
        '#if defined(__ELF__)',
        f'\t.size {name}, .-{name}',
        '#endif',
    ]


def file_end():
    """The last lines of a file: an ELF object says its stack is not executable."""
    return [
        '#if defined(__ELF__)',
        '\t.section .note.GNU-stack,"",@progbits',
        '#endif',
    ]


def write_or_check(generate, script):
    """generate() returns the file's text; script names the generator in messages."""
    text = generate()
    if len(sys.argv) == 3 and sys.argv[1] == '--check':
        with open(sys.argv[2], encoding='ascii') as f:
            if f.read() != text:
                sys.exit(f'{sys.argv[2]} is not what {script} writes; regenerate it')
    elif len(sys.argv) == 1:
        sys.stdout.write(text)
    else:
        sys.exit(f'usage: {script} [--check FILE]')
