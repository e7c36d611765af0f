"""What the CLI and end-to-end harnesses need to run a Windows binary under
Wine the way they run a native one.

Wine gives a Windows program APPDATA and COMPUTERNAME from its prefix (the
user profile and the host name) whatever the environment it is started in;
a run that needs its own values starts the miner through the launcher
$VORN_ENVEXEC (tests/windows/envexec.cpp), which sets or removes them first.
"""
import os
import pathlib
import subprocess
import unittest

ENVEXEC = os.environ.get("VORN_ENVEXEC", "")
# What a Windows program under Wine takes from the prefix instead.
PREFIX_VARIABLES = ("APPDATA", "COMPUTERNAME")


def is_windows_binary(path):
    return str(path).lower().endswith(".exe")


def windows_path(path):
    """The name a Windows program under Wine has for a local path (drive Z:
    is the root of the file system)."""
    return "Z:" + str(pathlib.Path(path).resolve()).replace("/", "\\")


def launcher_command(runner, binary, args, values):
    """The argument vector that runs binary with args under runner, with
    values ({name: text, or None to remove it}) set in its environment."""
    if not ENVEXEC:
        raise unittest.SkipTest("a Windows binary with its own APPDATA or COMPUTERNAME needs $VORN_ENVEXEC")
    settings = []
    for name, value in values.items():
        settings += ["-u", name] if value is None else [f"{name}={value}"]
    return [*runner, ENVEXEC, *settings, "--", windows_path(binary), *args]


# Wine now and then cannot start a program at all: the new process's page
# at a fixed address collides with a mapping placed at random, Wine says
# "failed to map the shared user data" (under WINEDEBUG=err+virtual, which
# scripts/test-windows keeps on) and the program never runs. Such a start is
# Wine's, not the program's: it is made again.
START_FAILURE = b"failed to map the shared user data"


def run_started(command, attempts=3, **kwargs):
    """subprocess.run(command, **kwargs), made again (up to attempts times in
    all) while Wine could not start the program. kwargs must capture stderr."""
    for attempt in range(attempts):
        proc = subprocess.run(command, **kwargs)
        if START_FAILURE not in (proc.stderr or b"") or attempt == attempts - 1:
            return proc
