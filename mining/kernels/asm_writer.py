"""The command line of the assembly generators (gen_*_core.py): print the
generated file, or check that the committed one is exactly what the
generator writes (a test runs the check, so an edit to one without the
other fails the build's tests)."""

import sys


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
