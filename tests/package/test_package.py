"""Installing and packaging the miner: the install tree, the Debian package
(lintian finds no error in it), the manual page, and the systemd units: the
system service example and the user unit of an install under a home.

Works on the build directory CTest runs in ($VORN_BUILD_DIR): `cmake
--install` into a temporary prefix and `cpack -G DEB` into a temporary
directory, so nothing is built again. A test whose tool is missing (cmake,
cpack, dpkg-deb, groff, man, systemd-analyze, lintian) is skipped with a
message naming it.
"""
import functools
import gzip
import hashlib
import os
import pathlib
import re
import shutil
import signal
import socket
import subprocess
import tempfile
import unittest

HERE = pathlib.Path(__file__).resolve().parent
SOURCE = pathlib.Path(os.environ.get("VORN_SOURCE_DIR", str(HERE.parents[1])))
BUILD = pathlib.Path(os.environ.get("VORN_BUILD_DIR", str(SOURCE / "build")))
BINARY = pathlib.Path(os.environ.get("VORNMINER", str(BUILD / "vornminer")))

MAN_SOURCE = SOURCE / "doc" / "vornminer.1"
UNIT_SOURCE = SOURCE / "contrib" / "vornminer.service"
USER_UNIT_SOURCE = SOURCE / "contrib" / "vornminer-user.service"
ENV_SOURCE = SOURCE / "contrib" / "vornminer.env.example"
WRAPPER_SOURCE = SOURCE / "contrib" / "vornminer-service-wrapper"

VERSION_LINE = b"VornMiner v1.1.0\n"
WRAPPER = "libexec/vornminer/vornminer-service-wrapper"

# Relative to the prefix: path, whether it is executable, the source file it
# is a copy of, or a gzipped copy of for a .gz (None: made at install time).
INSTALLED = [
    ("bin/vornminer", True, None),
    (WRAPPER, True, WRAPPER_SOURCE),
    ("share/man/man1/vornminer.1.gz", False, MAN_SOURCE),
    ("share/doc/vornminer/README.md", False, SOURCE / "README.md"),
    ("share/doc/vornminer/CHANGELOG.md", False, SOURCE / "CHANGELOG.md"),
    ("share/doc/vornminer/vornminer.env.example", False, ENV_SOURCE),
    ("share/doc/vornminer/vornminer.logrotate", False, SOURCE / "contrib" / "vornminer.logrotate"),
    ("share/doc/vornminer/grafana/vornminer.json", False, SOURCE / "contrib" / "grafana" / "vornminer.json"),
    ("share/doc/vornminer/vornminer.service", False, None),
    ("share/doc/vornminer/vornminer-user.service", False, None),
    ("share/doc/vornminer/copyright", False, None),
    ("share/doc/vornminer/changelog.gz", False, None),
]
# The example units: installed name, source.
UNITS = [("vornminer.service", UNIT_SOURCE), ("vornminer-user.service", USER_UNIT_SOURCE)]

_scratch = tempfile.TemporaryDirectory(prefix="vorn-package-")
SCRATCH = pathlib.Path(_scratch.name)


def tearDownModule():
    _scratch.cleanup()


def run(argv, timeout=60, **kwargs):
    return subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          stdin=subprocess.DEVNULL, timeout=timeout, **kwargs)


def require_tool(test, *names):
    for name in names:
        if shutil.which(name) is None:
            test.skipTest(f"{name} is not installed")


def require_build(test):
    if not (BUILD / "cmake_install.cmake").is_file():
        test.skipTest(f"no configured build directory at {BUILD} (set VORN_BUILD_DIR)")


@functools.cache
def install_prefix():
    """Installs the build directory once into a scratch prefix."""
    prefix = SCRATCH / "prefix"
    done = run(["cmake", "--install", str(BUILD), "--prefix", str(prefix)])
    if done.returncode != 0:
        raise AssertionError(f"cmake --install failed ({done.returncode}):\n"
                             f"{done.stdout.decode(errors='replace')}{done.stderr.decode(errors='replace')}")
    return prefix


@functools.cache
def debian_package():
    """Packs the build directory once; returns the .deb file."""
    out = SCRATCH / "deb"
    done = run(["cpack", "--config", str(BUILD / "CPackConfig.cmake"), "-G", "DEB", "-B", str(out)],
               timeout=120, cwd=str(BUILD))
    debs = sorted(out.glob("*.deb"))
    if done.returncode != 0 or len(debs) != 1:
        raise AssertionError(f"cpack -G DEB failed ({done.returncode}, packages {debs}):\n"
                             f"{done.stdout.decode(errors='replace')}{done.stderr.decode(errors='replace')}")
    return debs[0]


LICENSE = SOURCE / "LICENSE"


def dep5_fields(paragraph):
    """The fields of one DEP-5 paragraph; continuation lines (" ." for an
    empty one) are joined to their field's value with line breaks."""
    fields, name = {}, None
    for line in paragraph.splitlines():
        if line.startswith(" ") and name:
            fields[name] += "\n" + ("" if line == " ." else line[1:])
        else:
            name, _, value = line.partition(":")
            fields[name] = value.strip()
    return fields


def unit_settings(text):
    """The (section, key, value) entries of a unit file, in order."""
    entries, section = [], None
    for line in text.splitlines():
        line = line.strip()
        if not line or line[0] in "#;":
            continue
        if line.startswith("["):
            section = line.strip("[]")
            continue
        key, _, value = line.partition("=")
        entries.append((section, key.strip(), value.strip()))
    return entries


def exec_start(text):
    values = [v for s, k, v in unit_settings(text) if (s, k) == ("Service", "ExecStart")]
    if len(values) != 1:
        raise AssertionError(f"expected one ExecStart=, found {values!r}")
    return values[0]


class InstallTree(unittest.TestCase):
    def setUp(self):
        require_tool(self, "cmake")
        require_build(self)
        self.prefix = install_prefix()

    def test_expected_paths(self):
        for rel, executable, source in INSTALLED:
            with self.subTest(rel):
                path = self.prefix / rel
                self.assertTrue(path.is_file(), f"{path} was not installed")
                self.assertEqual(os.access(path, os.X_OK), executable,
                                 f"{path}: executable should be {executable}, mode {path.stat().st_mode:o}")
                if source is not None:
                    data = path.read_bytes()
                    if rel.endswith(".gz"):
                        self.assertEqual(data[3] & 0x08, 0, f"{path} keeps a file name (gzip -n)")
                        data = gzip.decompress(data)
                    self.assertEqual(data, source.read_bytes(), f"{path} differs from {source}")

    def test_nothing_else_is_installed(self):
        found = sorted(str(p.relative_to(self.prefix)) for p in self.prefix.rglob("*") if not p.is_dir())
        self.assertEqual(found, sorted(rel for rel, _, _ in INSTALLED))

    def test_installed_binary_prints_its_version(self):
        done = run([str(self.prefix / "bin" / "vornminer"), "--version"], timeout=30)
        self.assertEqual((done.returncode, done.stdout, done.stderr), (0, VERSION_LINE, b""))

    def test_installed_units_name_the_installed_programs(self):
        for name, source in UNITS:
            with self.subTest(name):
                text = (self.prefix / "share/doc/vornminer" / name).read_text()
                self.assertEqual(exec_start(text), f"{self.prefix / WRAPPER} {self.prefix / 'bin/vornminer'}")
                # Everything but the program paths is the example unit as written.
                self.assertEqual(text.replace(str(self.prefix), "/usr"), source.read_text())

    def test_copyright_file_is_machine_readable_and_carries_the_licence(self):
        text = (self.prefix / "share/doc/vornminer/copyright").read_text()
        paragraphs = [dep5_fields(p) for p in text.split("\n\n") if p.strip()]
        self.assertEqual(paragraphs[0]["Format"],
                         "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/")
        self.assertEqual(paragraphs[1]["Files"], "*")
        self.assertEqual(paragraphs[1]["Copyright"], "2026 The VornMiner developers")
        self.assertEqual(paragraphs[1]["License"], "Expat")
        licence = paragraphs[2]["License"].split("\n", 1)
        self.assertEqual(licence[0], "Expat")
        # The licence text of LICENSE, from its permission notice on.
        source = LICENSE.read_text()
        self.assertEqual(licence[1].rstrip("\n"), source[source.index("Permission"):].rstrip("\n"))

    def test_debian_changelog_names_this_version(self):
        text = gzip.decompress((self.prefix / "share/doc/vornminer/changelog.gz").read_bytes()).decode()
        self.assertRegex(text, r"^vornminer \(1\.1\.0\) unstable; urgency=medium\n")
        self.assertRegex(text, r"\n -- .+ <[^<>@\s]+@[^<>@\s]+>  \w{3}, \d\d \w{3} \d{4} \d\d:\d\d:\d\d [+-]\d{4}\n$")


class DebianPackage(unittest.TestCase):
    def setUp(self):
        require_tool(self, "cpack", "dpkg-deb")
        require_build(self)
        self.deb = debian_package()

    def field(self, name):
        done = run(["dpkg-deb", "--field", str(self.deb), name], timeout=30)
        self.assertEqual(done.returncode, 0, done.stderr)
        return done.stdout.decode().strip()

    def test_control_fields(self):
        architecture = None
        if shutil.which("dpkg"):
            architecture = run(["dpkg", "--print-architecture"], timeout=30).stdout.decode().strip()
        cases = [
            ("Package", lambda v: v == "vornminer"),
            ("Version", lambda v: v == "1.1.0"),
            ("Architecture", lambda v: v == architecture if architecture else bool(v)),
            ("Depends", lambda v: re.search(r"\blibssl3(t64)?\b", v) is not None),
            ("Maintainer", lambda v: re.fullmatch(r".+ <[^<>@\s]+@[^<>@\s]+>", v) is not None),
            ("Section", lambda v: v == "utils"),
            ("Description", lambda v: v.startswith("console CPU miner for VornCoin")),
        ]
        for name, good in cases:
            with self.subTest(name):
                value = self.field(name)
                self.assertTrue(good(value), f"{name}: {value!r}")

    def test_sha256sums_beside_the_package(self):
        sums = (self.deb.parent / "SHA256SUMS").read_text()
        digest = hashlib.sha256(self.deb.read_bytes()).hexdigest()
        self.assertEqual(sums, f"{digest}  {self.deb.name}\n")

    def test_file_name_carries_version_and_architecture(self):
        self.assertRegex(self.deb.name, r"^vornminer_1\.1\.0_[a-z0-9]+\.deb$")

    def test_contents(self):
        done = run(["dpkg-deb", "--contents", str(self.deb)], timeout=30)
        self.assertEqual(done.returncode, 0, done.stderr)
        listing = {}
        for line in done.stdout.decode().splitlines():
            mode, owner, _size, _date, _time, name = line.split(None, 5)
            listing[name.removeprefix("./").rstrip("/")] = (mode, owner)
        for rel, executable, _ in INSTALLED:
            with self.subTest(rel):
                path = f"usr/{rel}"
                self.assertIn(path, listing, f"{path} is not in the package")
                self.assertEqual(listing[path], ("-rwxr-xr-x" if executable else "-rw-r--r--", "root/root"))
        files = sorted(name for name, (mode, _) in listing.items() if not mode.startswith("d"))
        self.assertEqual(files, sorted(f"usr/{rel}" for rel, _, _ in INSTALLED))
        # Whatever the umask of the build, the service user must reach the
        # wrapper and everyone the documentation.
        closed = {name: entry for name, entry in listing.items()
                  if entry[0].startswith("d") and entry != ("drwxr-xr-x", "root/root")}
        self.assertEqual(closed, {})

    def test_packaged_files_work(self):
        root = SCRATCH / "unpacked"
        done = run(["dpkg-deb", "-x", str(self.deb), str(root)], timeout=30)
        self.assertEqual(done.returncode, 0, done.stderr)
        ran = run([str(root / "usr/bin/vornminer"), "--version"], timeout=30)
        self.assertEqual((ran.returncode, ran.stdout), (0, VERSION_LINE))
        for name, source in UNITS:
            with self.subTest(name):
                unit = (root / "usr/share/doc/vornminer" / name).read_text()
                self.assertEqual(unit, source.read_text(), "the packaged unit names the /usr paths unchanged")
                self.assertEqual(exec_start(unit), f"/usr/{WRAPPER} /usr/bin/vornminer")

    def test_lintian_finds_no_error(self):
        require_tool(self, "lintian")
        done = run(["lintian", "--tag-display-limit", "0", str(self.deb)], timeout=300)
        tags = [line for line in done.stdout.decode().splitlines() if re.match(r"^[EWIPX]: ", line)]
        errors = [line for line in tags if line.startswith("E: ")]
        self.assertEqual(errors, [], "\n".join(tags))

    def test_lintian_pedantic_finds_no_hardening_tag(self):
        """hardening-no-bindnow, hardening-no-fortify-functions, -no-pie,
        -no-relro: the flags distributions build with (also the information
        tags, which only --pedantic --display-info show)."""
        require_tool(self, "lintian")
        done = run(["lintian", "--pedantic", "--display-info", "--tag-display-limit", "0", str(self.deb)],
                   timeout=300)
        tags = [line for line in done.stdout.decode().splitlines() if re.match(r"^[EWIPX]: ", line)]
        hardening = [line for line in tags if re.search(r": hardening-", line)]
        self.assertEqual(hardening, [], "\n".join(tags))


def man_entries(text):
    """Section name -> the words that head its .TP entries, escapes removed."""
    entries, section, lines = {}, None, text.splitlines()
    for i, line in enumerate(lines):
        if line.startswith(".SH "):
            section = line[4:].strip().strip('"')
            entries.setdefault(section, set())
        elif line.strip() == ".TP" and i + 1 < len(lines) and section:
            head = re.sub(r"\\f[BIRP]", " ", lines[i + 1]).replace("\\-", "-").replace("\\%", "")
            entries[section].update(re.findall(r"[-A-Za-z_0-9]+", head))
    return entries


def names_in(path, pattern):
    found = re.findall(pattern, (SOURCE / path).read_text())
    if not found:
        raise AssertionError(f"no names matched {pattern!r} in {path}; the pattern needs updating")
    return set(found)


class ManualPage(unittest.TestCase):
    def test_renders_without_warnings_in_groff(self):
        require_tool(self, "groff")
        done = run(["groff", "-man", "-ww", "-z", "-Tutf8", str(MAN_SOURCE)])
        self.assertEqual((done.returncode, done.stderr.decode()), (0, ""))

    def test_renders_without_warnings_in_man(self):
        require_tool(self, "man")
        env = dict(os.environ, MANWIDTH="80", MANPAGER="cat", PAGER="cat")
        done = run(["man", "--warnings", "-l", str(MAN_SOURCE)], env=env)
        self.assertEqual((done.returncode, done.stderr.decode()), (0, ""))
        self.assertIn(b"vornminer", done.stdout)

    def test_every_option_command_and_key_has_an_entry(self):
        entries = man_entries(MAN_SOURCE.read_text())
        options = names_in("frontend/settings.cpp", r'\{"(--[a-z0-9-]+)", (?:nullptr|"-[a-z]")') | names_in(
            "frontend/settings.cpp", r'\{"--[a-z0-9-]+", "(-[a-z])"') | {
            "--mode", "--url", "--url2", "--worker", "--password", "--threads", "--difficulty",
            "--engine", "--affinity", "--no-affinity", "--tls", "--tls2", "--tls-ca", "--wizard",
            "--benchmark", "--seconds", "--help", "-h", "--version", "-v"}
        engines = names_in("mining/kernels/dispatch.cpp", r'Kernel \w+\{"([a-z0-9]+)"') | {
            "fast", "shani", "avx2", "sse2", "scalar", "evp", "ref"}
        probes = names_in("frontend/commands.cpp", r'\{"(--[a-z0-9-]+)", (?:nullptr|"-[a-z]")') - {
            "--help", "--version"}
        keys = names_in("frontend/settings.cpp",
                        r'\{(?:"--[a-z0-9-]+"|nullptr), (?:"-[a-z]"|nullptr), (?:true|false), "([a-z_0-9]+)"')
        self.assertEqual(len(keys), 26, keys)
        environment = names_in("platform/paths_posix.cpp", r'env_value\("([A-Z_]+)"\)') | names_in(
            "frontend/config_file.cpp", r'env_value\("([A-Z_]+)"\)')
        cases = [
            ("OPTIONS", options | engines),
            ("PROBE COMMANDS", probes),
            ("CONTROL COMMANDS", {"PAUSE", "RESUME", "STOP", "RESTART", "THREADS"}),
            ("CONFIGURATION FILE", keys),
            ("EXIT STATUS", {"0", "1", "2"}),
            ("SIGNALS", {"SIGINT", "SIGTERM", "SIGHUP", "SIGUSR1"}),
            ("ENVIRONMENT", environment | {"APPDATA", "XDG_CONFIG_HOME", "HOME", "COMPUTERNAME"}),
        ]
        for section, names in cases:
            with self.subTest(section):
                self.assertIn(section, entries, "missing section")
                self.assertEqual(sorted(names - entries[section]), [], f"no entry in {section}")

    def test_help_text_options_are_documented(self):
        if not BINARY.is_file():
            self.skipTest(f"no built binary at {BINARY}")
        done = run([str(BINARY), "--help"], timeout=30)
        self.assertEqual(done.returncode, 0)
        in_help = set(re.findall(r"(?<![\w-])--[a-z0-9-]+", done.stdout.decode()))
        text = MAN_SOURCE.read_text().replace("\\-", "-")
        self.assertEqual(sorted(o for o in in_help if o not in text), [])

    def test_states_the_configuration_rules(self):
        text = MAN_SOURCE.read_text().replace("\\-", "-").replace("\\%", "")
        for fact in ["$APPDATA/VornMiner/config.txt", "$XDG_CONFIG_HOME/VornMiner/config.txt",
                     "$HOME/.config/VornMiner/config.txt", "0600", "[stats] hashrate="]:
            with self.subTest(fact):
                self.assertIn(fact, text)


class ServiceUnit(unittest.TestCase):
    # The settings the system unit needs; the user unit of a home install
    # needs the ones marked True too, and must not have the others.
    REQUIRED = [
        ("Service", "DynamicUser", "yes"),
        ("Service", "EnvironmentFile", "/etc/default/vornminer"),
        ("Service", "StandardInput", "null"),
        ("Service", "Restart", "on-failure"),
        ("Service", "RestartPreventExitStatus", "2"),
        ("Service", "NoNewPrivileges", "yes"),
        ("Service", "ProtectSystem", "strict"),
        ("Service", "ProtectHome", "yes"),
        ("Service", "PrivateTmp", "yes"),
        ("Service", "CapabilityBoundingSet", ""),
        ("Unit", "Documentation", "man:vornminer(1)"),
        ("Install", "WantedBy", "multi-user.target"),
    ]

    USER_REQUIRED = [
        ("Service", "EnvironmentFile", "%E/VornMiner/vornminer.env"),
        ("Service", "StandardInput", "null"),
        ("Service", "Restart", "on-failure"),
        ("Service", "RestartPreventExitStatus", "2"),
        ("Service", "NoNewPrivileges", "yes"),
        ("Unit", "Documentation", "man:vornminer(1)"),
        ("Install", "WantedBy", "default.target"),
    ]
    # A user manager cannot make a user, and the programs of a home install
    # live where ProtectHome would hide them.
    USER_FORBIDDEN = ["DynamicUser", "ProtectHome", "User", "Group"]

    def test_required_settings(self):
        entries = unit_settings(UNIT_SOURCE.read_text())
        for section, key, value in self.REQUIRED:
            with self.subTest(f"{key}={value}"):
                self.assertIn((section, key, value), entries)

    def test_user_unit_settings(self):
        entries = unit_settings(USER_UNIT_SOURCE.read_text())
        for section, key, value in self.USER_REQUIRED:
            with self.subTest(f"{key}={value}"):
                self.assertIn((section, key, value), entries)
        self.assertEqual([k for _, k, _ in entries if k in self.USER_FORBIDDEN], [])

    def test_systemd_analyze_user_verify(self):
        require_tool(self, "systemd-analyze", "cmake")
        require_build(self)
        prefix = install_prefix()
        runtime = SCRATCH / "runtime"
        runtime.mkdir(mode=0o700, exist_ok=True)
        unit_dir = SCRATCH / "user-units"
        unit_dir.mkdir(exist_ok=True)
        # Under the name scripts/install gives it.
        unit = unit_dir / "vornminer.service"
        shutil.copy(prefix / "share/doc/vornminer/vornminer-user.service", unit)
        env = dict(os.environ, MANPATH=str(prefix / "share/man"), XDG_RUNTIME_DIR=str(runtime))
        done = run(["systemd-analyze", "--user", "verify", str(unit)], env=env)
        output = (done.stdout + done.stderr).decode()
        if done.returncode != 0 and "Failed to initialize manager" in output:
            self.skipTest(f"systemd-analyze --user cannot run here: {output.strip()}")
        self.assertEqual((done.returncode, output), (0, ""))

    def test_systemd_analyze_verify(self):
        require_tool(self, "systemd-analyze", "cmake")
        require_build(self)
        prefix = install_prefix()
        unit = prefix / "share/doc/vornminer/vornminer.service"
        # The installed copy names programs that exist; MANPATH lets the
        # Documentation= check find the installed page.
        env = dict(os.environ, MANPATH=str(prefix / "share/man"))
        done = run(["systemd-analyze", "verify", str(unit)], env=env)
        output = (done.stdout + done.stderr).decode()
        self.assertEqual((done.returncode, output), (0, ""))

    def test_env_example_sets_exactly_the_wrapper_variables(self):
        used = set(re.findall(r"VORNMINER_[A-Z0-9_]+", WRAPPER_SOURCE.read_text()))
        example = parse_env_file(ENV_SOURCE.read_text())
        self.assertEqual(sorted(example), sorted(used))


def parse_env_file(text):
    """NAME=value lines the way systemd's EnvironmentFile= reads them here."""
    values = {}
    for line in text.splitlines():
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        name, sep, value = line.partition("=")
        if not sep or not re.fullmatch(r"[A-Z_][A-Z0-9_]*", name):
            raise AssertionError(f"not a NAME=value line: {line!r}")
        if len(value) >= 2 and value[0] == value[-1] == '"':
            value = value[1:-1]
        values[name] = value
    return values


FAKE_MINER = """#!/bin/sh
for arg in "$@"; do printf '%s\\n' "$arg"; done
"""


class ServiceWrapper(unittest.TestCase):
    """The wrapper turns the environment file into the miner's command line."""

    @classmethod
    def setUpClass(cls):
        cls.fake = SCRATCH / "fake-miner"
        cls.fake.write_text(FAKE_MINER)
        cls.fake.chmod(0o755)

    def run_wrapper(self, variables, miner=None, stdin=subprocess.DEVNULL):
        env = {k: v for k, v in os.environ.items() if not k.startswith("VORNMINER_")}
        env.update(variables)
        return subprocess.Popen(["/bin/sh", str(WRAPPER_SOURCE), str(miner or self.fake)], env=env,
                                stdin=stdin, stdout=subprocess.PIPE, stderr=subprocess.PIPE)

    def test_command_lines(self):
        cpus = str(len(os.sched_getaffinity(0)))
        base = {"VORNMINER_URL": "a.example:3333", "VORNMINER_WORKER": "w.rig"}
        head = ["--url", "a.example:3333", "--worker", "w.rig", "--threads"]
        shipped = parse_env_file(ENV_SOURCE.read_text())
        cases = [
            ("only the required ones", base, head + [cpus]),
            ("empty optional values", {**base, "VORNMINER_URL2": "", "VORNMINER_PASSWORD": "",
                                       "VORNMINER_THREADS": "", "VORNMINER_ARGS": ""}, head + [cpus]),
            ("thread count", {**base, "VORNMINER_THREADS": "3"}, head + ["3"]),
            ("failover and password", {**base, "VORNMINER_THREADS": "2", "VORNMINER_URL2": "::1:4444",
                                       "VORNMINER_PASSWORD": "p w"},
             head + ["2", "--url2", "::1:4444", "--password", "p w"]),
            ("extra options split, never globbed", {**base, "VORNMINER_THREADS": "1",
                                                    "VORNMINER_ARGS": " --tls  --tls-ca /x.pem *"},
             head + ["1", "--tls", "--tls-ca", "/x.pem", "*"]),
            ("api address; the token stays off the command line",
             {**base, "VORNMINER_THREADS": "1", "VORNMINER_API": "127.0.0.1:4068", "VORNMINER_API_TOKEN": "s3cret"},
             head + ["1", "--api", "127.0.0.1:4068"]),
            ("a configuration file needs no server, worker or thread count",
             {"VORNMINER_CONFIG": "/etc/vornminer/config.txt"}, ["--config", "/etc/vornminer/config.txt"]),
            ("the configuration file comes first, so the variables override it",
             {**base, "VORNMINER_CONFIG": "/c.txt", "VORNMINER_SUGGEST_DIFFICULTY": "0.5"},
             ["--config", "/c.txt", "--url", "a.example:3333", "--worker", "w.rig",
              "--suggest-difficulty", "0.5"]),
            ("the shipped example", shipped,
             ["--url", shipped["VORNMINER_URL"], "--worker", shipped["VORNMINER_WORKER"], "--threads", cpus]),
        ]
        for name, variables, argv in cases:
            with self.subTest(name):
                proc = self.run_wrapper(variables)
                out, err = proc.communicate(timeout=30)
                self.assertEqual((proc.returncode, err), (0, b""))
                self.assertEqual(out.decode().splitlines(), argv)

    def test_api_token_reaches_the_miner_through_its_environment(self):
        printer = SCRATCH / "env-printer"
        printer.write_text('#!/bin/sh\nprintf "%s\\n" "${VORNMINER_API_TOKEN-unset}"\n')
        printer.chmod(0o755)
        base = {"VORNMINER_URL": "a:1", "VORNMINER_WORKER": "w.x", "VORNMINER_THREADS": "1"}
        for name, variables, seen in [("set", {**base, "VORNMINER_API_TOKEN": "t o k"}, "t o k"),
                                      ("empty", {**base, "VORNMINER_API_TOKEN": ""}, ""),
                                      ("absent", base, "unset")]:
            with self.subTest(name):
                proc = self.run_wrapper(variables, miner=printer)
                out, err = proc.communicate(timeout=30)
                self.assertEqual((proc.returncode, err, out.decode()), (0, b"", seen + "\n"))

    def test_missing_required_variable_is_status_2(self):
        for missing in ["VORNMINER_URL", "VORNMINER_WORKER"]:
            with self.subTest(missing):
                variables = {"VORNMINER_URL": "a:1", "VORNMINER_WORKER": "w.x", missing: ""}
                proc = self.run_wrapper(variables)
                out, err = proc.communicate(timeout=30)
                self.assertEqual((proc.returncode, out), (2, b""))
                self.assertIn(missing.encode(), err)

    def test_miner_under_the_wrapper_survives_null_input_and_stops_on_sigterm(self):
        """What the unit relies on: end of input leaves mining running, and
        SIGTERM reaches the miner through the wrapper and ends it with 0."""
        if not BINARY.is_file():
            self.skipTest(f"no built binary at {BINARY}")
        with socket.socket() as s:  # a loopback port nobody listens on
            s.bind(("127.0.0.1", 0))
            port = s.getsockname()[1]
        proc = self.run_wrapper({"VORNMINER_URL": f"127.0.0.1:{port}", "VORNMINER_WORKER": "w.x",
                                 "VORNMINER_THREADS": "1"}, miner=BINARY)
        try:
            with self.assertRaises(subprocess.TimeoutExpired, msg="the miner ended at end of input"):
                proc.wait(timeout=1.5)
            proc.send_signal(signal.SIGTERM)
            _, err = proc.communicate(timeout=20)
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.communicate(timeout=10)
        self.assertEqual(proc.returncode, 0, err.decode(errors="replace"))


if __name__ == "__main__":
    unittest.main()
