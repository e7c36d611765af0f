"""The status page at / in a real browser (headless Chromium) against a real
mining run: the token asked for once and refused data without it, the
numbers the page shows equal /summary's, the chart drawn in the line colour,
PAUSE shown within the refresh time, dark mode and a phone's width, and no
breach of the page's Content-Security-Policy."""
import json
import os
import pathlib
import tempfile
import time
import unittest

from browser import NO_CHROMIUM, Browser, BrowserError, CHROMIUM
from e2e import E2ETestCase, WORKER
from test_api import get

TOKEN = "page-test-token"
LINE = (47, 129, 247)  # the chart's line colour, --line in the page's style


def near(pixel, colour=LINE, tolerance=60):
    """A pixel of the line, its edges' anti-aliasing included."""
    return sum(abs(a - b) for a, b in zip(pixel, colour)) <= tolerance
REFRESH_S = 2.0        # the page's refresh period
# Kept for a look after the run (the test prints where).
SHOTS = pathlib.Path(os.environ.get("VORN_SCREENSHOT_DIR", tempfile.gettempdir()))

# Collects CSP violations before the page's own script runs.
WATCH_POLICY = """
window.__violations = [];
document.addEventListener("securitypolicyviolation",
  (e) => window.__violations.push(e.violatedDirective + " " + e.blockedURI));
"""


def text_of(browser, element_id):
    return browser.evaluate(f"document.getElementById({json.dumps(element_id)}).textContent")


@unittest.skipIf(CHROMIUM is None, NO_CHROMIUM)
class StatusPage(E2ETestCase):
    def setUp(self):
        super().setUp()
        try:
            self.browser = Browser()
        except BrowserError as e:
            self.skipTest(f"chromium cannot run here: {e}")
        self.addCleanup(self.browser.close)
        self.browser.call("Page.enable")
        self.browser.call("Page.addScriptToEvaluateOnNewDocument", source=WATCH_POLICY)

    def start(self):
        self.pool_ = self.pool()
        self.miner_ = self.miner("--url", f"127.0.0.1:{self.pool_.port}", "--worker", WORKER, "--threads", "2",
                                 "--api", "127.0.0.1:0", "--api-token", TOKEN)
        m = self.assertLine(self.miner_, r"^\[api\] serving .* on http://127\.0\.0\.1:(\d+)/ \(token required\)")
        self.api = int(m.group(1))
        self.assertEventually(lambda: self.pool_.stats.verified >= 1, "a first verified share", timeout=40)

    def summary(self):
        status, body = get(self.api, "/summary", {"Authorization": "Bearer " + TOKEN})
        self.assertEqual(status, 200)
        return json.loads(body)

    def page_figures(self):
        b = self.browser
        return {name: text_of(b, name) for name in
                ("accepted", "rejected", "stale", "duplicate", "blocks", "difficulty", "threads", "kernel",
                 "version")}

    def expected_figures(self, s):
        return {"accepted": str(s["shares"]["accepted"]), "rejected": str(s["shares"]["rejected"]),
                "stale": str(s["shares"]["stale"]), "duplicate": str(s["shares"]["duplicate"]),
                "blocks": str(s["blocks"]), "difficulty": repr_number(s["share_difficulty"]),
                "threads": str(s["threads"]), "kernel": s["kernel"], "version": s["version"]}

    def test_the_page_follows_the_miner(self):
        self.start()
        b = self.browser
        b.call("Page.navigate", url=f"http://127.0.0.1:{self.api}/")

        # Without the token the page asks for it, and the data are refused.
        self.assertTrue(b.wait_for("!document.getElementById('login').hidden", 20), "no token prompt")
        self.assertEqual(text_of(b, "state"), "token needed")
        self.assertTrue(b.evaluate("document.getElementById('main').hidden"))
        self.assertEqual(b.evaluate("fetch('/status').then(r => r.status)"), 401)
        self.assertEqual(b.evaluate("sessionStorage.getItem('vornminer-token')"), None)

        # A wrong token is refused too; the right one shows the figures.
        b.evaluate("document.getElementById('token').value = 'wrong';"
                   "document.getElementById('login').requestSubmit(); true")
        self.assertTrue(b.wait_for("document.getElementById('error').textContent.includes('refused')", 10))
        b.evaluate(f"document.getElementById('token').value = {json.dumps(TOKEN)};"
                   "document.getElementById('login').requestSubmit(); true")
        self.assertTrue(b.wait_for("!document.getElementById('main').hidden", 20), "figures not shown")
        self.assertEqual(b.evaluate("sessionStorage.getItem('vornminer-token')"), TOKEN)
        self.assertEqual(text_of(b, "state"), "connected")
        self.assertEqual(text_of(b, "server"), f"127.0.0.1:{self.pool_.port}")

        # The chart needs two points: the first 10 s step and the one under way.
        self.assertTrue(b.wait_for("document.getElementById('events').children.length > 0", 5))
        self.assertIn("connected", text_of(b, "events"))
        time.sleep(12)

        # PAUSE shows within the refresh time (and a little for the line to
        # reach the miner).
        self.miner_.send("PAUSE")
        self.assertLine(self.miner_, r"^\[ctrl\] paused")
        paused_at = time.monotonic()
        self.assertTrue(b.wait_for("document.getElementById('state').textContent === 'paused'", REFRESH_S + 2),
                        f"state still {text_of(b, 'state')!r}")
        self.assertLess(time.monotonic() - paused_at, REFRESH_S + 2)
        self.assertIn("pause", text_of(b, "events"))

        # Paused, the counters hold still: the page's equal /summary's.
        def same():
            return self.page_figures() == self.expected_figures(self.summary())
        deadline = time.monotonic() + 3 * REFRESH_S + 2
        while time.monotonic() < deadline and not same():
            time.sleep(0.3)
        self.assertEqual(self.page_figures(), self.expected_figures(self.summary()))
        self.assertGreater(int(text_of(b, "accepted")), 0)
        self.assertEqual(b.evaluate("document.getElementById('perthread').children.length"), 2)

        # The chart has drawn: pixels of the line colour inside its box.
        box = b.evaluate("(() => { const r = document.getElementById('chart').getBoundingClientRect();"
                         " return [r.left, r.top, r.right, r.bottom].map(Math.round); })()")
        shot = SHOTS / "vornminer-status-page.png"
        width, height, rows = b.screenshot(shot)
        print(f"\nscreenshot: {shot} ({width}x{height}, chart at {box})")
        left, top, right, bottom = box
        inside = sum(1 for y in range(max(top, 0), min(bottom, height)) for x in range(max(left, 0), min(right, width))
                     if near(rows[y][x]))
        exact = sum(1 for y in range(max(top, 0), min(bottom, height)) for x in range(max(left, 0), min(right, width))
                    if rows[y][x] == LINE)
        outside = sum(1 for y in range(0, max(top, 0)) for x in range(width) if near(rows[y][x]))
        self.assertGreater(inside, 100, "no chart line in the chart's area")
        self.assertGreater(exact, 20, "no pixel of the line colour itself")
        self.assertEqual(outside, 0)

        # Dark mode darkens the page; a phone's width needs no sideways scroll.
        light = rows[5][5]
        b.call("Emulation.setEmulatedMedia", features=[{"name": "prefers-color-scheme", "value": "dark"}])
        _, _, dark_rows = b.screenshot(SHOTS / "vornminer-status-page-dark.png")
        self.assertLess(sum(dark_rows[5][5]), sum(light) - 300, (light, dark_rows[5][5]))
        b.call("Emulation.setDeviceMetricsOverride", width=390, height=844, deviceScaleFactor=1, mobile=True)
        time.sleep(REFRESH_S + 0.5)
        b.screenshot(SHOTS / "vornminer-status-page-phone.png")
        self.assertLessEqual(b.evaluate("document.documentElement.scrollWidth"), 390)

        self.assertEqual(b.evaluate("window.__violations"), [], "the page broke its own policy")
        self.miner_.send("STOP")
        self.assertStops(self.miner_)


def repr_number(value):
    """A JSON number as JavaScript's String() writes it."""
    return str(int(value)) if float(value).is_integer() else repr(float(value))


if __name__ == "__main__":
    unittest.main()
