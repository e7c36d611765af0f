"""Helpers for the golden CLI tests: run the built binary, compare exact bytes.

The binary comes from $VORNMINER (set by CTest); $VORN_RUNNER, when set, is a
command prefix it runs under (an emulator for a cross-built binary, say
"qemu-aarch64 -L /usr/aarch64-linux-gnu" or "wine"). Expected outputs live in
golden/<name>.stdout and golden/<name>.stderr; a missing file means the stream
must be empty.

A Windows binary (a name ending in .exe) writes its streams in the console's
text mode, each line ending in CR LF; the results are compared after CR LF is
turned into LF, line by line as a front end reading lines sees them. Under
Wine such a program gets APPDATA and COMPUTERNAME from the prefix, not from
the environment it is started in, so a run that gives an environment goes
through the launcher of tests/windows/wine.py, which sets or removes those two
as the environment has them.
"""
import atexit
import os
import pathlib
import shlex
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = pathlib.Path(__file__).resolve().parent
GOLDEN = HERE / "golden"
BINARY = os.environ.get("VORNMINER", str(HERE.parents[1] / "build" / "vornminer"))
RUNNER = shlex.split(os.environ.get("VORN_RUNNER", ""))
sys.path.insert(0, str(HERE.parent / "windows"))

from wine import PREFIX_VARIABLES, is_windows_binary, launcher_command, run_started, windows_path  # noqa: E402

WINDOWS = is_windows_binary(BINARY)


def command(*args, env=None):
    """The argument vector that runs the miner with args (under $VORN_RUNNER).
    env, the whole environment of the run, matters only for a Windows binary:
    its APPDATA and COMPUTERNAME are set, or removed when env has none."""
    if env is None or not WINDOWS:
        return [*RUNNER, BINARY, *args]
    return launcher_command(RUNNER, BINARY, args, {name: env.get(name) for name in PREFIX_VARIABLES})


def appdata_value(path):
    """APPDATA naming the local directory path, in the form the binary reads."""
    return windows_path(path) if WINDOWS else str(path)


_online_files = {}
_mount_namespace = []

# The command prefixes tried, in turn, for a run in a mount namespace of its
# own with one bind mount ("$0" over "$1"). unshare makes every mount of the
# namespace private first, which fails in a root that is not a mount point (a
# bare chroot); the second form leaves that step out and makes /sys, the
# mount the bind goes into, private itself, before the bind, so that nothing
# can propagate back out of the namespace.
_BIND_FORMS = (
    ["unshare", "-m", "sh", "-c", 'mount --bind "$0" "$1" && shift && exec "$@"'],
    ["unshare", "-m", "--propagation", "unchanged", "sh", "-c",
     'mount --make-rprivate /sys && mount --bind "$0" "$1" && shift && exec "$@"'],
)


def _bind_prefix():
    """(prefix, "") for the first form of _BIND_FORMS that works here, or
    (None, why none does). Tried once, with the bind mount the runs make."""
    if not _mount_namespace:
        if os.geteuid() != 0 or not shutil.which("unshare"):
            _mount_namespace.append((None, "needs root and unshare"))
        else:
            online = "/sys/devices/system/cpu/online"
            why = ""
            for form in _BIND_FORMS:
                try:
                    r = subprocess.run([*form, online, online, "true"], capture_output=True, timeout=20)
                except (OSError, subprocess.TimeoutExpired) as e:
                    why = str(e)
                    continue
                if r.returncode == 0:
                    _mount_namespace.append((form, ""))
                    break
                why = (r.stderr.decode(errors="replace").strip().splitlines() or [f"status {r.returncode}"])[-1]
            else:
                _mount_namespace.append((None, f"unshare -m refused: {why}"))
    return _mount_namespace[0]


def on_cpus(cmd, cpus):
    """cmd run so that the miner counts only the CPUs of cpus (a taskset list)."""
    if not WINDOWS:
        return ["taskset", "-c", cpus, *cmd]
    # Wine counts the processors the system has online, whatever the
    # affinity; a mount namespace of the run's own shows it a shorter list.
    prefix, why = _bind_prefix()
    if prefix is None:
        raise unittest.SkipTest("a Windows binary under Wine counts every online CPU; "
                                f"fewer need a mount namespace of the run's own ({why})")
    count = len(cpus.split(","))
    # Wine counts the online processors that are also in the process's
    # affinity set: under a taskset of the whole run (CI on two CPUs, say)
    # that set is widened to the processors the shorter list names.
    span = f"0-{count - 1}" if count > 1 else "0"
    if subprocess.run(["taskset", "-c", span, "true"], capture_output=True).returncode != 0:
        raise unittest.SkipTest(f"a Windows binary under Wine counts only the processors of its affinity set, "
                                f"and this run may not use processors {span}")
    if count not in _online_files:
        fd, path = tempfile.mkstemp(prefix="vorn-online-")
        os.write(fd, (f"0-{count - 1}\n" if count > 1 else "0\n").encode())
        os.close(fd)
        atexit.register(os.unlink, path)
        _online_files[count] = path
    return [*prefix, _online_files[count], "/sys/devices/system/cpu/online", "taskset", "-c", span, *cmd]


def text_lines(data):
    """A stream as lines end on this build's platform turned into LF lines."""
    return data.replace(b"\r\n", b"\n") if WINDOWS else data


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


# As run's stdin: the null device itself (/dev/null; under Wine the NUL
# device), not an empty pipe.
NULL_DEVICE = subprocess.DEVNULL


def run(*args, stdin=b"", env=None, timeout=60, cwd=None):
    """Runs the miner with args; stdin is bytes (or None to inherit nothing,
    or NULL_DEVICE)."""
    full_env = dict(os.environ)
    if env:
        full_env.update(env)
    streams = {"stdin": stdin} if stdin is NULL_DEVICE else {"input": stdin}
    proc = run_started(command(*args, env=full_env if env else None), **streams,
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=full_env, timeout=timeout, cwd=cwd)
    return Result(proc.returncode, text_lines(proc.stdout), text_lines(proc.stderr))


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
