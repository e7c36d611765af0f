"""Helpers for the golden CLI tests: run the built binary, compare exact bytes.

The binary comes from $VORNMINER (set by CTest); $VORN_RUNNER, when set, is a
command prefix it runs under (an emulator for a cross-built binary, say
"qemu-aarch64 -L /usr/aarch64-linux-gnu" or "wine"). Expected outputs live in
golden/<name>.stdout and golden/<name>.stderr; a missing file means the stream
must be empty.
"""
import os
import pathlib
import shlex
import subprocess
import unittest

HERE = pathlib.Path(__file__).resolve().parent
GOLDEN = HERE / "golden"
BINARY = os.environ.get("VORNMINER", str(HERE.parents[1] / "build" / "vornminer"))
RUNNER = shlex.split(os.environ.get("VORN_RUNNER", ""))


def command(*args):
    """The argument vector that runs the miner with args (under $VORN_RUNNER)."""
    return [*RUNNER, BINARY, *args]


class Result:
    def __init__(self, status, stdout, stderr):
        self.status = status
        self.stdout = stdout
        self.stderr = stderr

    def __repr__(self):
        return f"Result(status={self.status}, stdout={self.stdout[:400]!r}, stderr={self.stderr[:400]!r})"


def binary_kernels():
    """The instruction-set kernels a miner built for the binary's architecture
    may have: the 64-bit ARM ones for an AArch64 ELF file (machine 183), the
    x86-64 ones otherwise."""
    with open(BINARY, "rb") as f:
        head = f.read(20)
    if head[:4] == b"\x7fELF" and int.from_bytes(head[18:20], "little") == 183:
        return ("armv8", "neon")
    return ("shani", "avx2", "sse2")


def run(*args, stdin=b"", env=None, timeout=60, cwd=None):
    """Runs the miner with args; stdin is bytes (or None to inherit nothing)."""
    full_env = dict(os.environ)
    if env:
        full_env.update(env)
    proc = subprocess.run(command(*args), input=stdin, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, env=full_env, timeout=timeout, cwd=cwd)
    return Result(proc.returncode, proc.stdout, proc.stderr)


def golden(name, stream):
    path = GOLDEN / f"{name}.{stream}"
    return path.read_bytes() if path.exists() else b""


class CliTestCase(unittest.TestCase):
    maxDiff = 4000

    def assertRun(self, result, status, stdout=b"", stderr=b""):
        """Exact status and bytes of both streams."""
        self.assertEqual(result.stdout, stdout, f"stdout differs; {result!r}")
        self.assertEqual(result.stderr, stderr, f"stderr differs; {result!r}")
        self.assertEqual(result.status, status, f"exit status differs; {result!r}")

    def assertGolden(self, result, name, status):
        """Compares both streams with golden/<name>.stdout / .stderr."""
        self.assertRun(result, status, golden(name, "stdout"), golden(name, "stderr"))
