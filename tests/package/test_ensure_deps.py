"""scripts/ensure-deps installs per purpose: what each purpose asks for, seen
through --list (which installs nothing) on a PATH that holds only the tools
the script itself runs, so every command-line tool of the table is missing.
The package checks (libssl-dev, the test libraries) see this machine's
packages; the expected lists leave out those installed here.
"""
import os
import pathlib
import shutil
import subprocess
import tempfile
import unittest

HERE = pathlib.Path(__file__).resolve().parent
SOURCE = pathlib.Path(os.environ.get("VORN_SOURCE_DIR", str(HERE.parents[1])))
SCRIPT = SOURCE / "scripts" / "ensure-deps"
# What the script runs besides the tools it checks for.
OWN_TOOLS = ["bash", "cat", "sed", "grep", "sort", "tr", "dpkg-query", "apt-cache", "id", "mktemp", "rm", "cut"]


def installed(package):
    done = subprocess.run(["dpkg-query", "-W", "-f=${Status}", package], stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL)
    return b"install ok installed" in done.stdout


class EnsureDeps(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        missing = [t for t in OWN_TOOLS if shutil.which(t) is None]
        if missing:
            raise unittest.SkipTest(f"needs {', '.join(missing)} (a Debian or Ubuntu system)")
        cls._dir = tempfile.TemporaryDirectory(prefix="vorn-deps-")
        cls.path = pathlib.Path(cls._dir.name)
        for tool in OWN_TOOLS:
            (cls.path / tool).symlink_to(shutil.which(tool))

    @classmethod
    def tearDownClass(cls):
        cls._dir.cleanup()

    def ensure_deps(self, *args):
        env = dict(os.environ, PATH=str(self.path))
        return subprocess.run([str(self.path / "bash"), str(SCRIPT), *args], stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, env=env, timeout=120)

    def listed(self, *purposes):
        done = self.ensure_deps("--list", *purposes)
        self.assertEqual((done.returncode, done.stderr), (0, b""))
        return done.stdout.decode().split()

    def test_each_purpose_asks_for_its_own_set(self):
        unless_installed = lambda *names: [n for n in names if not installed(n)]
        build = ["cmake", "ninja-build", "g++", *unless_installed("libssl-dev"), "python3"]
        cases = [
            ("build", build),
            ("bench", ["cmake", "ninja-build", "g++", *unless_installed("libssl-dev", "libbenchmark-dev")]),
            ("package", ["cmake", "ninja-build", "g++", *unless_installed("libssl-dev"), "python3", "dpkg-dev",
                         "file", "gzip"]),
        ]
        for purpose, expected in cases:
            with self.subTest(purpose):
                self.assertEqual(self.listed(purpose), expected)

    def test_test_asks_for_everything(self):
        everything = set(self.listed("test"))
        for purpose in ("build", "bench", "package"):
            with self.subTest(purpose):
                self.assertLessEqual(set(self.listed(purpose)), everything)
        for tool in ("openssl", "groff-base", "man-db", "lintian", "systemd", "clang"):
            with self.subTest(tool):
                self.assertIn(tool, everything)
        self.assertEqual(self.listed(), self.listed("test"), "test is the default purpose")
        self.assertEqual(self.listed("build", "package"),
                         [p for p in self.listed("test") if p in set(self.listed("build") + self.listed("package"))],
                         "several purposes: the table's lines for any of them, in table order")

    def test_an_unknown_purpose_is_refused(self):
        done = self.ensure_deps("demo")
        self.assertEqual(done.returncode, 2)
        self.assertIn(b"usage: scripts/ensure-deps", done.stderr)


if __name__ == "__main__":
    unittest.main()
