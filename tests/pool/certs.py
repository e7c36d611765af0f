"""Test-time TLS material for the pool, made with the openssl command line.

Nothing here is ever committed: every test run gets a fresh CA and server
certificates in a temporary directory.  The set covers what a TLS client's
checks have to tell apart: a name that matches, an IP address that matches, a
wrong name, a partial wildcard in the first label, a self-signed server, and
one that expired.

Usage:
    pki = make_test_pki(tmpdir)          # or make_test_pki() for a new temp dir
    Pool(tls=pki.localhost) ...          # the miner gets --tls-ca pki.ca_cert

Keys are P-256, which openssl generates in milliseconds.
"""
from __future__ import annotations

import os
import shutil
import subprocess
import tempfile
from dataclasses import dataclass

# The partial-wildcard certificate names l*.vorn.localhost.  A host name can
# only match a wildcard pattern with at least three labels, so "localhost"
# itself can never be the matching name; this one matches it when partial
# wildcards are allowed and must not match when they are refused.
PARTIAL_WILDCARD_PATTERN = "l*.vorn.localhost"
PARTIAL_WILDCARD_HOST = "lx.vorn.localhost"

_DAYS = "2"
_KEY_ARGS = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]


@dataclass(frozen=True)
class CertPair:
    """A PEM certificate and its unencrypted PEM key."""

    cert: str
    key: str
    names: tuple[str, ...] = ()   # the subjectAltName entries, e.g. "DNS:localhost"


@dataclass(frozen=True)
class TestPki:
    directory: str
    ca_cert: str                 # the only trust anchor a client needs
    ca_key: str
    localhost: CertPair          # DNS:localhost
    ip: CertPair                 # IP:127.0.0.1, IP:::1
    wrong_name: CertPair         # DNS:wrong.example
    partial_wildcard: CertPair   # DNS:l*.vorn.localhost
    self_signed: CertPair        # DNS:localhost, IP:127.0.0.1, IP:::1, but no CA
    expired: CertPair            # DNS:localhost, IP:127.0.0.1, signed, valid only in 2020


def _openssl(*args: str, cwd: str) -> None:
    proc = subprocess.run(["openssl", *args], cwd=cwd, capture_output=True, timeout=60)
    if proc.returncode != 0:
        raise RuntimeError(f"openssl {' '.join(args)} failed: {proc.stderr.decode(errors='replace')}")


def _write(path: str, text: str) -> str:
    with open(path, "w", encoding="ascii") as f:
        f.write(text)
    return path


def _make_ca(directory: str) -> tuple[str, str]:
    cert, key = os.path.join(directory, "ca.pem"), os.path.join(directory, "ca.key")
    _openssl("req", "-x509", *_KEY_ARGS, "-keyout", key, "-out", cert, "-days", _DAYS,
             "-subj", "/CN=VornPool Test CA",
             "-addext", "basicConstraints=critical,CA:TRUE",
             "-addext", "keyUsage=critical,keyCertSign,cRLSign", cwd=directory)
    return cert, key


def _server_extensions(names: tuple[str, ...]) -> str:
    return ("basicConstraints=critical,CA:FALSE\n"
            "keyUsage=critical,digitalSignature,keyEncipherment\n"
            "extendedKeyUsage=serverAuth\n"
            f"subjectAltName={','.join(names)}\n")


def _make_signed(directory: str, stem: str, names: tuple[str, ...],
                 ca_cert: str, ca_key: str) -> CertPair:
    key, csr, cert = (os.path.join(directory, stem + ext) for ext in (".key", ".csr", ".pem"))
    ext = _write(os.path.join(directory, stem + ".ext"), _server_extensions(names))
    common_name = names[0].split(":", 1)[1]
    _openssl("req", "-new", *_KEY_ARGS, "-keyout", key, "-out", csr,
             "-subj", f"/CN={common_name}", cwd=directory)
    _openssl("x509", "-req", "-in", csr, "-CA", ca_cert, "-CAkey", ca_key,
             "-set_serial", str(int.from_bytes(os.urandom(8), "big")),
             "-days", _DAYS, "-sha256", "-extfile", ext, "-out", cert, cwd=directory)
    return CertPair(cert=cert, key=key, names=names)


def _make_self_signed(directory: str, stem: str, names: tuple[str, ...]) -> CertPair:
    key, cert = os.path.join(directory, stem + ".key"), os.path.join(directory, stem + ".pem")
    _openssl("req", "-x509", *_KEY_ARGS, "-keyout", key, "-out", cert, "-days", _DAYS,
             "-subj", "/CN=localhost", "-addext", f"subjectAltName={','.join(names)}",
             cwd=directory)
    return CertPair(cert=cert, key=key, names=names)


def _make_expired(directory: str, stem: str, names: tuple[str, ...], ca_cert: str, ca_key: str) -> CertPair:
    """Signed by the CA, valid for one day of 2020: `openssl ca` is the
    command-line tool that takes explicit dates."""
    key, csr, cert = (os.path.join(directory, stem + ext) for ext in (".key", ".csr", ".pem"))
    ext = _write(os.path.join(directory, stem + ".ext"), _server_extensions(names))
    db = os.path.join(directory, stem + "-db")
    os.makedirs(db, exist_ok=True)
    _write(os.path.join(db, "index.txt"), "")
    _write(os.path.join(db, "serial"), os.urandom(8).hex() + "\n")
    config = _write(os.path.join(db, "ca.cnf"),
                    "[ca]\ndefault_ca=test\n[test]\ndatabase=index.txt\nnew_certs_dir=.\nserial=serial\n"
                    "default_md=sha256\npolicy=any\n[any]\ncommonName=supplied\n")
    _openssl("req", "-new", *_KEY_ARGS, "-keyout", key, "-out", csr, "-subj", "/CN=localhost", cwd=directory)
    _openssl("ca", "-batch", "-config", config, "-cert", ca_cert, "-keyfile", ca_key, "-in", csr, "-out", cert,
             "-startdate", "20200101000000Z", "-enddate", "20200102000000Z", "-notext", "-extfile", ext, cwd=db)
    return CertPair(cert=cert, key=key, names=names)


def spki_pin(pair: CertPair, directory: str | None = None) -> str:
    """The certificate's public key pin as curl's --pinnedpubkey takes it
    (sha256// and the base64 of the SHA-256 of the DER SubjectPublicKeyInfo),
    made by the openssl command line."""
    def run(args, data):
        proc = subprocess.run(["openssl", *args], input=data, capture_output=True, timeout=30, cwd=directory)
        if proc.returncode != 0:
            raise RuntimeError(proc.stderr.decode(errors="replace"))
        return proc.stdout
    with open(pair.cert, "rb") as f:
        pem = f.read()
    public = run(["x509", "-pubkey", "-noout"], pem)
    der = run(["pkey", "-pubin", "-outform", "der"], public)
    digest = run(["dgst", "-sha256", "-binary"], der)
    return "sha256//" + run(["enc", "-base64", "-A"], digest).decode().strip()


def make_test_pki(directory: str | None = None) -> TestPki:
    """Create the CA and all server certificates in `directory` (a new temp dir
    when None; the caller removes it)."""
    directory = directory or tempfile.mkdtemp(prefix="vornpool-pki-")
    ca_cert, ca_key = _make_ca(directory)

    def signed(stem: str, *names: str) -> CertPair:
        return _make_signed(directory, stem, names, ca_cert, ca_key)

    return TestPki(
        directory=directory, ca_cert=ca_cert, ca_key=ca_key,
        localhost=signed("localhost", "DNS:localhost"),
        ip=signed("ip", "IP:127.0.0.1", "IP:::1"),
        wrong_name=signed("wrong-name", "DNS:wrong.example"),
        partial_wildcard=signed("partial-wildcard", "DNS:" + PARTIAL_WILDCARD_PATTERN),
        self_signed=_make_self_signed(directory, "self-signed",
                                      ("DNS:localhost", "IP:127.0.0.1", "IP:::1")),
        expired=_make_expired(directory, "expired", ("DNS:localhost", "IP:127.0.0.1"), ca_cert, ca_key),
    )


class PkiFixture:
    """Mixin for a unittest.TestCase class: one fresh PKI for the whole class
    in `cls.pki`, removed when the class is done."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.pki = make_test_pki()

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.pki.directory, ignore_errors=True)
        super().tearDownClass()


def check_host(pair: CertPair, host: str, directory: str | None = None) -> bool:
    """Whether openssl's own host check (partial wildcards allowed) matches
    `host` against the certificate; used to prove the wildcard certificate is
    the near miss it is meant to be."""
    proc = subprocess.run(["openssl", "x509", "-in", pair.cert, "-noout", "-checkhost", host],
                          capture_output=True, timeout=30, cwd=directory)
    return b"does match" in proc.stdout and b"NOT" not in proc.stdout


if __name__ == "__main__":
    pki = make_test_pki()
    print(pki.directory)
