"""--address-test and --validate-address: exact output, empty stderr, status."""
import unittest

from clitest import CliTestCase, run

MAINNET = "vrc1qqqqsyqcyq5rqwzqfpg9scrgwpugpzysnjmc53w"
TESTNET = "tvrc1qqqqsyqcyq5rqwzqfpg9scrgwpugpzysn9fmazy"
NOT_BECH32 = b"INVALID not a valid Bech32/Bech32m string (bad characters, separator, or checksum)\n"


class AddressTest(CliTestCase):
    def test_builtin_vectors_all_match(self):
        self.assertGolden(run("--address-test"), "address_test", 0)


class ValidateAddress(CliTestCase):
    CASES = [
        ("mainnet", MAINNET, 0, b"OK network=mainnet\n"),
        ("mainnet in capitals", MAINNET.upper(), 0, b"OK network=mainnet\n"),
        ("testnet is accepted here", TESTNET, 0, b"OK network=testnet\n"),
        ("testnet in capitals", TESTNET.upper(), 0, b"OK network=testnet\n"),
        ("checksum broken", MAINNET[:-1] + "q", 1, NOT_BECH32),
        ("mixed case", "V" + MAINNET[1:], 1, NOT_BECH32),
        ("empty argument", "", 1, NOT_BECH32),
        ("Bitcoin prefix", "bc1qqqqsyqcyq5rqwzqfpg9scrgwpugpzysn4v0345", 1,
         b"INVALID unrecognized address prefix 'bc' (expected vrc1... or tvrc1...)\n"),
    ]

    def test_cases(self):
        for name, addr, status, stdout in self.CASES:
            with self.subTest(name, addr=addr):
                self.assertRun(run("--validate-address", addr), status, stdout)


if __name__ == "__main__":
    unittest.main()
