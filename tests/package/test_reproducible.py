"""Where a build's dates come from (cmake/source-date.cmake), and that the
Linux build can be checked bit for bit: a second build of the same
sources, in another directory, with another umask and time zone, gives the
same executable, the same .deb and the same SHA256SUMS as the build CTest
runs in ($VORN_BUILD_DIR), through scripts/check-reproducible (which the
Windows and arm64 stages run for their own builds).

Skipped where the build or its tools are missing, or the sources are not a
git work tree (the copy is made from the files git lists).
"""
import calendar
import os
import pathlib
import shutil
import subprocess
import tempfile
import unittest

HERE = pathlib.Path(__file__).resolve().parent
SOURCE = pathlib.Path(os.environ.get("VORN_SOURCE_DIR", str(HERE.parents[1])))
BUILD = pathlib.Path(os.environ.get("VORN_BUILD_DIR", str(SOURCE / "build")))


SOURCE_DATE = SOURCE / "cmake" / "source-date.cmake"
COMMIT = "0123456789abcdef0123456789abcdef01234567"
CHANGELOG = "# Changelog\n\n## [Unreleased]\n\n## [1.2.0] - 2027-03-01\n\n## [1.1.0] - 2026-12-25\n"
# 2027-03-01 00:00 UTC: the newest dated version, the day after the end of a
# February that is not a leap one.
CHANGELOG_EPOCH = calendar.timegm((2027, 3, 1, 0, 0, 0))


def source_date(directory, env=None):
    """(status, epoch, commit, stderr) of vorn_source_date on DIRECTORY."""
    script = pathlib.Path(directory).parent / "print-source-date.cmake"
    script.write_text(f'include("{SOURCE_DATE}")\n'
                      f'vorn_source_date("{directory}" epoch commit)\n'
                      'message(NOTICE "${epoch} ${commit}")\n')
    environment = {k: v for k, v in os.environ.items() if k != "SOURCE_DATE_EPOCH"}
    environment.update(env or {})
    done = subprocess.run(["cmake", "-P", str(script)], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          env=environment, timeout=60)
    err = done.stderr.decode()
    fields = err.split() if done.returncode == 0 else []
    return (done.returncode, int(fields[0]) if fields else None, fields[1] if len(fields) > 1 else "", err)


class SourceDate(unittest.TestCase):
    def setUp(self):
        if shutil.which("cmake") is None:
            self.skipTest("cmake is not installed")
        self._tmp = tempfile.TemporaryDirectory(prefix="vorn-source-date-")
        self.addCleanup(self._tmp.cleanup)
        self.tmp = pathlib.Path(self._tmp.name)

    def tree(self, name, changelog=CHANGELOG, stamp=None):
        top = self.tmp / name
        (top / "cmake").mkdir(parents=True)
        if changelog is not None:
            (top / "CHANGELOG.md").write_text(changelog)
        if stamp is not None:
            (top / "cmake" / "source-commit.txt").write_text(stamp)
        return top

    def test_sources_without_git_in_order_of_precedence(self):
        cases = [
            ("the newest dated version of the changelog", {}, None, (CHANGELOG_EPOCH, "")),
            ("a stamp file left as committed is ignored", {}, "$Format:%ct %H$\n", (CHANGELOG_EPOCH, "")),
            ("the stamp file git archive fills in", {}, f"1798241985 {COMMIT}\n", (1798241985, COMMIT)),
            ("SOURCE_DATE_EPOCH overrides the date, not the commit",
             {"SOURCE_DATE_EPOCH": "1700000000"}, f"1798241985 {COMMIT}\n", (1700000000, COMMIT)),
            ("a SOURCE_DATE_EPOCH that is not a number is ignored",
             {"SOURCE_DATE_EPOCH": "yesterday"}, None, (CHANGELOG_EPOCH, "")),
        ]
        for i, (name, env, stamp, want) in enumerate(cases):
            with self.subTest(name):
                status, epoch, commit, err = source_date(self.tree(f"t{i}", stamp=stamp), env)
                self.assertEqual((status, (epoch, commit)), (0, want), err)

    def test_leap_days_and_year_ends(self):
        for date in [(2024, 2, 29), (2024, 3, 1), (2000, 2, 29), (1999, 12, 31), (2100, 3, 1), (1970, 1, 1)]:
            with self.subTest(date):
                top = self.tree("-".join(map(str, date)), changelog="## [0.1.0] - %04d-%02d-%02d\n" % date)
                status, epoch, _, err = source_date(top)
                self.assertEqual((status, epoch), (0, calendar.timegm(date + (0, 0, 0))), err)

    def test_no_source_of_a_date_is_an_error(self):
        status, epoch, _, err = source_date(self.tree("bare", changelog="# Changelog\n"))
        self.assertNotEqual(status, 0)
        self.assertIn("no source date for", err)

    def test_git_gives_the_last_commit_of_its_own_tree_only(self):
        if shutil.which("git") is None:
            self.skipTest("git is not installed")
        repo = self.tree("repo")
        env = dict(os.environ, GIT_AUTHOR_NAME="t", GIT_AUTHOR_EMAIL="t@example.org", GIT_COMMITTER_NAME="t",
                   GIT_COMMITTER_EMAIL="t@example.org", GIT_AUTHOR_DATE="@1790000000 +0000",
                   GIT_COMMITTER_DATE="@1791000000 +0200", GIT_CONFIG_GLOBAL="/dev/null",
                   GIT_CONFIG_NOSYSTEM="1")
        for argv in (["init", "-q"], ["add", "-A"], ["commit", "-q", "-m", "one"]):
            subprocess.run(["git", "-C", str(repo), *argv], check=True, env=env, timeout=60,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        head = subprocess.run(["git", "-C", str(repo), "rev-parse", "HEAD"], stdout=subprocess.PIPE,
                              env=env, timeout=60, check=True).stdout.decode().strip()
        status, epoch, commit, err = source_date(repo)
        self.assertEqual((status, epoch, commit), (0, 1791000000, head), err)
        # A copy unpacked inside that repository is not its commit.
        inner = repo / "unpacked"
        inner.mkdir()
        (inner / "cmake").mkdir()
        (inner / "CHANGELOG.md").write_text(CHANGELOG)
        status, epoch, commit, err = source_date(inner)
        self.assertEqual((status, epoch, commit), (0, CHANGELOG_EPOCH, ""), err)


class LinuxBuild(unittest.TestCase):
    def test_second_build_elsewhere_is_the_same_bytes(self):
        for tool in ["git", "cmake", "ninja", "cpack", "dpkg-deb"]:
            if shutil.which(tool) is None:
                self.skipTest(f"{tool} is not installed")
        if not (BUILD / "CMakeCache.txt").is_file() or not (BUILD / "vornminer").is_file():
            self.skipTest(f"no built build directory at {BUILD} (set VORN_BUILD_DIR)")
        listed = subprocess.run(["git", "-C", str(SOURCE), "ls-files", "--error-unmatch", "CMakeLists.txt"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
        if listed.returncode != 0:
            self.skipTest(f"{SOURCE} is not a git work tree")
        done = subprocess.run([str(SOURCE / "scripts" / "check-reproducible"), "linux", str(BUILD)],
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                              env=dict(os.environ, JOBS=os.environ.get("JOBS", "2")), timeout=580)
        output = done.stdout.decode(errors="replace")
        # Printed for the record: the hashes of what both builds made.
        print(output)
        self.assertEqual(done.returncode, 0, output)
        same = sorted(line.split()[-1] for line in output.splitlines() if line.startswith("same  "))
        self.assertEqual(same, ["SHA256SUMS", "vornminer", "vornminer_1.1.0_" + self.architecture() + ".deb"])

    def architecture(self):
        done = subprocess.run(["dpkg", "--print-architecture"], stdout=subprocess.PIPE, timeout=30)
        return done.stdout.decode().strip()


if __name__ == "__main__":
    unittest.main()
