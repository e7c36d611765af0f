"""Settings given in ways that used to pass without a word: mistyped and
value-less options, an unknown engine, a thread count that is not one, and a
wallet address of another coin each get one warning line, and the miner
still connects and mines; a configuration file saved by the wizard runs the
same through --config as through the wizard."""
import os
import re
import subprocess
import tempfile
import unittest

from e2e import BINARY, RUNNER, WALLET, E2ETestCase

BITCOIN = "bc1qqqqsyqcyq5rqwzqfpg9scrgwpugpzysn4v0345"


def engine_names(warning):
    """The engine names an unknown-engine warning lists, when it lists every
    kernel this CPU runs in --kernel-check's order; the kernels compiled in
    may be more (an AVX-512 kernel on a CPU without it), so those it names
    beyond them are taken as they stand. None when it does not."""
    out = subprocess.run([*RUNNER, BINARY, "--kernel-check"], stdout=subprocess.PIPE, timeout=60).stdout
    runs = [line.split()[1] for line in out.decode().splitlines() if line.startswith("kernel ")]
    match = re.fullmatch(r"warning: --engine avx9 is not one of fast, ref, evp((?:, [a-z0-9]+)*); "
                         r"using the reference engine", warning)
    if not match:
        return None
    compiled = [name for name in match.group(1).split(", ") if name]
    if [name for name in compiled if name in runs] != runs:
        return None
    return ", ".join(["fast", "ref", "evp", *compiled])


class Warnings(E2ETestCase):
    def test_each_ignored_setting_is_said_and_mining_starts(self):
        pool = self.pool(job_interval=None, difficulty=0.0002)
        miner = self.miner("--url", f"127.0.0.1:{pool.port}", "--worker", BITCOIN + ".rig", "--theads", "2",
                           "-t", "abc", "--engine", "avx9", "--pasword", "--difficulty")
        self.assertLine(miner, r"^connected to ")
        self.assertEventually(lambda: pool.stats.verified >= 1, "no share from the miner", timeout=30)
        miner.send("STOP")
        self.assertStops(miner)
        warnings = [line for line in miner.lines() if line.startswith("warning: ")]
        engine_line = next((line for line in warnings if line.startswith("warning: --engine ")), "")
        self.assertEqual(warnings, [
            "warning: unknown option --theads ignored",
            "warning: unexpected argument 2 ignored",
            "warning: -t abc is not a thread count; using 1",
            "warning: unknown option --pasword ignored",
            "warning: option --difficulty needs a value; ignored",
            f"warning: --engine avx9 is not one of {engine_names(engine_line)}; using the reference engine",
            f"warning: the wallet address in the worker name is a Bitcoin address, not a VornCoin one: {BITCOIN}; "
            "mining starts anyway, but check it: rewards sent to it may be lost",
        ])
        self.assertRegex(miner.lines()[miner.index_of(r"^\[start\] VornMiner")],
                         r", 1 thread\(s\), engine: ref \(reference; ")


class ConfigurationFile(E2ETestCase):
    def test_a_file_the_wizard_saved_runs_the_same_through_config(self):
        pool = self.pool(job_interval=None)
        with tempfile.TemporaryDirectory() as appdata:
            # Mode, custom server, TLS, secondary, password, wallet, worker,
            # profile, no test connection, save, start.
            wizard = self.miner("--wizard", env={"APPDATA": appdata})
            for answer in ["", "2", f"127.0.0.1:{pool.port}", "", "", "pw", WALLET, "cfgrig", "", "n", "y", "y"]:
                wizard.send(answer)
            self.assertLine(wizard, r"^connected to ")
            wizard.send("STOP")
            self.assertStops(wizard)
            path = os.path.join(appdata, "VornMiner", "config.txt")
            self.assertTrue(os.path.isfile(path))

            from_file = self.miner("--config", path)
            self.assertLine(from_file, r"^connected to ")
            from_file.send("STOP")
            self.assertStops(from_file)

        def banner(miner):
            # The fast engine's kernel is the one a short measurement at start
            # picks, which may differ between two runs on a busy machine.
            return [re.sub(r"\(kernel [a-z0-9]+\)", "(kernel ...)", line)
                    for line in miner.lines() if line.startswith("[start] ")]

        self.assertEqual(banner(from_file), banner(wizard))
        first, second = pool.connections()[:2]
        self.assertEqual((first.worker, first.password), (WALLET + ".cfgrig", "pw"))
        self.assertEqual((second.worker, second.password), (first.worker, first.password))


if __name__ == "__main__":
    unittest.main()
