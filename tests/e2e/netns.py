"""A private network for one test process: this process moves into a user,
network and mount namespace of its own, where only loopback exists (brought
up here), /etc/resolv.conf and /etc/nsswitch.conf are files of the test's
choosing (bind-mounted over the real ones, which stay untouched), and every
miner and pool the tests start inherit all of it. Leaving is not needed: the
namespaces end with the process.

enter() must run before the process starts a thread (the kernel refuses a
new user namespace to a threaded process). It returns None when the process
is inside, or the reason it could not get there (namespaces not allowed,
no /etc/resolv.conf to cover, ...), for the tests to skip with.
"""
import ctypes
import errno
import fcntl
import os
import socket
import struct
import tempfile
import threading

CLONE_NEWNS = 0x00020000
CLONE_NEWUSER = 0x10000000
CLONE_NEWNET = 0x40000000
MS_BIND = 0x1000
MS_REC = 0x4000
MS_PRIVATE = 0x40000
SIOCGIFFLAGS = 0x8913
SIOCSIFFLAGS = 0x8914
IFF_UP = 0x1

_libc = ctypes.CDLL(None, use_errno=True)


def _error(what):
    code = ctypes.get_errno()
    return f"{what}: {os.strerror(code)} ({errno.errorcode.get(code, code)})"


def _write(path, text):
    with open(path, "w") as f:
        f.write(text)


def _bind_file(text, target, keep):
    """Mounts a file holding text over target; the file lives in keep (a directory)."""
    source = os.path.join(keep, os.path.basename(target))
    _write(source, text)
    if _libc.mount(source.encode(), target.encode(), None, MS_BIND, None) != 0:
        return _error(f"bind mount over {target}")
    return None


def _loopback_up():
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        request = struct.pack("16sH14s", b"lo", 0, b"")
        flags = struct.unpack("16sH", fcntl.ioctl(s, SIOCGIFFLAGS, request)[:18])[1]
        fcntl.ioctl(s, SIOCSIFFLAGS, struct.pack("16sH14s", b"lo", flags | IFF_UP, b""))


def enter(resolv_conf, nsswitch_hosts="files dns"):
    if threading.active_count() != 1:
        return "the test process already runs threads"
    if not os.path.exists("/etc/resolv.conf"):
        return "there is no /etc/resolv.conf to cover"
    uid, gid = os.getuid(), os.getgid()
    if _libc.unshare(CLONE_NEWUSER | CLONE_NEWNET | CLONE_NEWNS) != 0:
        return _error("private namespaces are not allowed here (unshare)")
    try:
        _write("/proc/self/setgroups", "deny")
        _write("/proc/self/uid_map", f"0 {uid} 1")
        _write("/proc/self/gid_map", f"0 {gid} 1")
    except OSError as e:
        return f"cannot map the user into the namespace: {e}"
    # Mounts made here must not reach the rest of the system.
    if _libc.mount(b"none", b"/", None, MS_REC | MS_PRIVATE, None) != 0:
        return _error("cannot make the mounts private")
    keep = tempfile.mkdtemp(prefix="vorn-netns-")
    reason = _bind_file(resolv_conf, "/etc/resolv.conf", keep)
    if reason:
        return reason
    # Host lookups must go through the files and the nameserver above, not
    # through a local resolver daemon that the namespace does not cover.
    if os.path.exists("/etc/nsswitch.conf"):
        reason = _bind_file(f"hosts: {nsswitch_hosts}\n", "/etc/nsswitch.conf", keep)
        if reason:
            return reason
    try:
        _loopback_up()
    except OSError as e:
        return f"cannot bring loopback up: {e}"
    return None


class SilentNameserver:
    """A nameserver on 127.0.0.1:53 that reads every query and answers none."""

    def __init__(self):
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sock.bind(("127.0.0.1", 53))
        self.sock.settimeout(0.2)
        self.queries = 0
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._read, daemon=True)
        self._thread.start()

    def _read(self):
        while not self._stop.is_set():
            try:
                self.sock.recvfrom(4096)
            except OSError:
                continue
            self.queries += 1

    def stop(self):
        self._stop.set()
        self._thread.join(5)
        self.sock.close()
