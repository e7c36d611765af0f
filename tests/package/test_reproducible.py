"""The Linux build can be checked bit for bit: a second build of the same
sources, in another directory, with another umask and time zone, gives the
same executable, the same .deb and the same SHA256SUMS as the build CTest
runs in ($VORN_BUILD_DIR), through scripts/check-reproducible (which the
Windows and arm64 stages run for their own builds).

Skipped where the build or its tools are missing, or the sources are not a
git work tree (the copy is made from the files git lists).
"""
import os
import pathlib
import shutil
import subprocess
import unittest

HERE = pathlib.Path(__file__).resolve().parent
SOURCE = pathlib.Path(os.environ.get("VORN_SOURCE_DIR", str(HERE.parents[1])))
BUILD = pathlib.Path(os.environ.get("VORN_BUILD_DIR", str(SOURCE / "build")))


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
