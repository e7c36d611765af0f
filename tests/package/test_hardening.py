"""The built executable ($VORNMINER) carries the hardening distributions
expect, read from its own headers:

- a Linux (ELF) program, of any architecture: position-independent, full
  RELRO (a GNU_RELRO segment and immediate binding), a stack that is not
  executable, the stack protector and the C library's checked functions in
  use (read with readelf; skipped without it);
- a Windows (PE) program: ASLR with 64-bit addresses and DEP in
  DllCharacteristics, the base relocations ASLR needs, no link time stamp,
  and the stack protector and the checked functions linked in; and, as its
  version resource says, the commit it is built from.

The Windows stage runs this module with VORNMINER naming vornminer.exe, the
arm64 stage with the arm64 program.
"""
import os
import pathlib
import re
import shutil
import struct
import subprocess
import unittest

HERE = pathlib.Path(__file__).resolve().parent
SOURCE = pathlib.Path(os.environ.get("VORN_SOURCE_DIR", str(HERE.parents[1])))
BUILD = pathlib.Path(os.environ.get("VORN_BUILD_DIR", str(SOURCE / "build")))
BINARY = pathlib.Path(os.environ.get("VORNMINER", str(BUILD / "vornminer")))

# IMAGE_DLLCHARACTERISTICS_* of the optional header.
HIGH_ENTROPY_VA = 0x0020
DYNAMIC_BASE = 0x0040
NX_COMPAT = 0x0100


def binary_bytes(test):
    if not BINARY.is_file():
        test.skipTest(f"no built binary at {BINARY}")
    return BINARY.read_bytes()


def pe_header(data):
    """The fields of a PE32+ image the checks read."""
    if data[:2] != b"MZ":
        raise AssertionError("not an MZ executable")
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        raise AssertionError("no PE signature")
    coff = pe + 4
    _machine, _sections, timestamp, _symbols_at, symbols = struct.unpack_from("<HHIII", data, coff)
    optional = coff + 20
    magic = struct.unpack_from("<H", data, optional)[0]
    if magic != 0x20B:
        raise AssertionError(f"not a PE32+ image (optional header magic {magic:#x})")
    dll_characteristics = struct.unpack_from("<H", data, optional + 70)[0]
    # Data directories follow the 112-byte PE32+ fields; the sixth is the base
    # relocation table.
    directories = struct.unpack_from("<I", data, optional + 108)[0]
    reloc_size = struct.unpack_from("<II", data, optional + 112 + 5 * 8)[1] if directories > 5 else 0
    return {"timestamp": timestamp, "dll_characteristics": dll_characteristics, "reloc_size": reloc_size,
            "symbols": symbols}


class WindowsExecutable(unittest.TestCase):
    def setUp(self):
        self.data = binary_bytes(self)
        if self.data[:2] != b"MZ":
            self.skipTest(f"{BINARY} is not a Windows executable")
        self.header = pe_header(self.data)

    def test_aslr_with_high_entropy_and_dep(self):
        flags = self.header["dll_characteristics"]
        for name, bit in [("HIGH_ENTROPY_VA", HIGH_ENTROPY_VA), ("DYNAMIC_BASE", DYNAMIC_BASE),
                          ("NX_COMPAT", NX_COMPAT)]:
            with self.subTest(name):
                self.assertTrue(flags & bit, f"DllCharacteristics {flags:#06x} lacks {name} ({bit:#06x})")
        self.assertGreater(self.header["reloc_size"], 0, "no base relocations: the image cannot move")

    def test_no_link_time_stamp(self):
        self.assertEqual(self.header["timestamp"], 0)

    def test_version_resource_names_the_commit_built(self):
        """Written at build time, so a commit made after configuring shows."""
        done = subprocess.run(["git", "-C", str(SOURCE), "log", "-1", "--format=%H"], stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, timeout=60) if shutil.which("git") else None
        if done is None or done.returncode != 0:
            self.skipTest(f"{SOURCE} is not a git work tree")
        text = f"Built from commit {done.stdout.decode().strip()}".encode("utf-16-le")
        self.assertTrue(text in self.data, f"no {text.decode('utf-16-le')!r} in the version resource")

    def test_stack_protector_and_checked_functions_are_linked_in(self):
        # Linked statically: their names are in the symbol table.
        if self.header["symbols"] == 0:
            self.skipTest(f"{BINARY} is stripped: its symbols are gone")
        for name in [b"__stack_chk_guard", b"__stack_chk_fail", b"__memcpy_chk"]:
            with self.subTest(name.decode()):
                self.assertTrue(name in self.data, f"{name.decode()} is not in {BINARY}")


def readelf(test, *args):
    if shutil.which("readelf") is None:
        test.skipTest("readelf is not installed")
    done = subprocess.run(["readelf", "-W", *args, str(BINARY)], stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, timeout=60)
    test.assertEqual(done.returncode, 0, done.stderr)
    return done.stdout.decode()


class LinuxExecutable(unittest.TestCase):
    def setUp(self):
        data = binary_bytes(self)
        if data[:4] != b"\x7fELF":
            self.skipTest(f"{BINARY} is not an ELF executable")

    def test_position_independent(self):
        self.assertRegex(readelf(self, "-h"), r"Type:\s+DYN ")

    def test_full_relro_and_bind_now(self):
        segments = readelf(self, "-l")
        self.assertRegex(segments, r"\bGNU_RELRO\b")
        dynamic = readelf(self, "-d")
        self.assertRegex(dynamic, r"\(FLAGS\)\s+.*\bBIND_NOW\b")
        self.assertRegex(dynamic, r"\(FLAGS_1\)\s+Flags:.*\bNOW\b")

    def test_stack_is_not_executable(self):
        stack = [line for line in readelf(self, "-l").splitlines() if "GNU_STACK" in line]
        self.assertEqual(len(stack), 1, stack)
        self.assertNotIn("E", stack[0].split()[-2], stack[0])

    def test_stack_protector_and_checked_functions(self):
        imported = set(re.findall(r"\bUND (\w+)", readelf(self, "--dyn-syms")))
        self.assertIn("__stack_chk_fail", imported)
        checked = sorted(name for name in imported if re.fullmatch(r"__\w+_chk", name))
        self.assertTrue(checked, f"no checked C library function imported: {sorted(imported)}")


if __name__ == "__main__":
    unittest.main()
