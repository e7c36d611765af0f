#include "api/status_page.h"

#include <openssl/evp.h>

#include <string_view>

namespace api {

namespace {

constexpr std::string_view kStyle = R"CSS(
:root{--bg:#f6f7f9;--card:#fff;--text:#1b1f24;--muted:#5b6470;--line:#2f81f7;--grid:#d8dde3;--bad:#c62828;--good:#2e7d32;--warn:#b26a00}
@media (prefers-color-scheme:dark){:root{--bg:#0f1216;--card:#181c22;--text:#e6e9ee;--muted:#98a2ad;--grid:#2a3038;--bad:#ef5350;--good:#66bb6a;--warn:#ffb74d}}
*{box-sizing:border-box}
body{margin:0;font:15px/1.4 system-ui,sans-serif;background:var(--bg);color:var(--text)}
header{display:flex;flex-wrap:wrap;align-items:center;gap:.6em 1em;padding:.8em 1em}
h1{font-size:1.2em;margin:0}
h2{font-size:.95em;margin:0 0 .5em;color:var(--muted);font-weight:600}
main{display:grid;gap:.8em;padding:0 1em 1em;grid-template-columns:repeat(auto-fit,minmax(min(100%,20em),1fr))}
section{background:var(--card);border-radius:.5em;padding:.8em 1em;min-width:0}
.wide{grid-column:1/-1}
#state{padding:.15em .6em;border-radius:1em;font-weight:600;border:1px solid currentColor}
.connected{color:var(--good)}.paused,.waiting,.failing,.probing,.connecting{color:var(--warn)}.stopped{color:var(--bad)}
dl{display:grid;grid-template-columns:auto 1fr;gap:.2em 1em;margin:0}
dt{color:var(--muted)}dd{margin:0;font-variant-numeric:tabular-nums;overflow-wrap:anywhere}
.big{font-size:1.8em;font-weight:600;font-variant-numeric:tabular-nums}
canvas{width:100%;height:14em;display:block}
ol{margin:0;padding-left:1.2em;max-height:22em;overflow:auto}
li{overflow-wrap:anywhere}
time{color:var(--muted);margin-right:.5em;font-variant-numeric:tabular-nums}
form{display:flex;flex-wrap:wrap;gap:.5em;align-items:center}
input{font:inherit;padding:.3em .5em;min-width:12em}
button{font:inherit;padding:.3em .8em}
[hidden]{display:none!important}
#error{color:var(--bad)}
)CSS";

constexpr std::string_view kBody = R"HTML(
<header><h1>VornMiner</h1><span id="state">loading</span><span id="server"></span><span id="error"></span></header>
<form id="login" hidden><label for="token">API token</label><input id="token" type="password" autocomplete="current-password"><button type="submit">Show</button></form>
<main id="main" hidden>
<section class="wide"><h2>Hash rate, last hour</h2><div class="big"><span id="hashrate"></span></div><canvas id="chart" width="800" height="220" role="img" aria-label="hash rate chart"></canvas></section>
<section><h2>Shares</h2><dl>
<dt>accepted</dt><dd id="accepted"></dd><dt>rejected</dt><dd id="rejected"></dd>
<dt>stale</dt><dd id="stale"></dd><dt>duplicate</dt><dd id="duplicate"></dd>
<dt>blocks</dt><dd id="blocks"></dd><dt>share difficulty</dt><dd id="difficulty"></dd>
<dt>pool's view, 15 min</dt><dd id="effective"></dd></dl></section>
<section><h2>Miner</h2><dl>
<dt>job</dt><dd id="job"></dd><dt>job age</dt><dd id="jobage"></dd>
<dt>kernel</dt><dd id="kernel"></dd><dt>threads</dt><dd id="threads"></dd>
<dt>uptime</dt><dd id="uptime"></dd><dt>version</dt><dd id="version"></dd>
<dt>failovers</dt><dd id="failovers"></dd></dl></section>
<section><h2>Per thread</h2><ol id="perthread"></ol></section>
<section><h2>Reject reasons</h2><ol id="reasons"></ol></section>
<section class="wide"><h2>Last events</h2><ol id="events" reversed></ol></section>
</main>
)HTML";

constexpr std::string_view kScript = R"JS(
"use strict";
const REFRESH = %REFRESH%;
const $ = (id) => document.getElementById(id);
const set = (id, v) => { $(id).textContent = v; };
const units = ["H/s", "kH/s", "MH/s", "GH/s", "TH/s", "PH/s"];
function rate(v) {
  let i = 0;
  while (v >= 1000 && i < units.length - 1) { v /= 1000; i++; }
  return v.toFixed(i ? 2 : 0) + " " + units[i];
}
function span(s) {
  s = Math.floor(s);
  const d = Math.floor(s / 86400), h = Math.floor(s % 86400 / 3600), m = Math.floor(s % 3600 / 60);
  return (d ? d + "d " : "") + (d || h ? h + "h " : "") + m + "m " + (s % 60) + "s";
}
function clock(t) { return new Date(t * 1000).toISOString().replace("T", " ").slice(0, 19); }
function list(id, items) {
  const ol = $(id);
  ol.replaceChildren(...items.map((parts) => {
    const li = document.createElement("li");
    for (const [tag, text] of parts) {
      const e = document.createElement(tag);
      e.textContent = text;
      li.append(e);
    }
    return li;
  }));
}
function chart(history, now) {
  const c = $("chart");
  const ratio = window.devicePixelRatio || 1;
  const w = Math.max(1, Math.round(c.clientWidth * ratio)), h = Math.max(1, Math.round(c.clientHeight * ratio));
  if (c.width !== w || c.height !== h) { c.width = w; c.height = h; }
  const g = c.getContext("2d");
  const css = getComputedStyle(document.documentElement);
  g.clearRect(0, 0, w, h);
  g.strokeStyle = css.getPropertyValue("--grid").trim();
  g.lineWidth = ratio;
  for (let i = 1; i < 4; i++) {
    g.beginPath(); g.moveTo(0, h * i / 4); g.lineTo(w, h * i / 4); g.stroke();
  }
  if (history.length < 2) return;
  // From the first point (at most an hour back) to now, ten seconds at least.
  const start = Math.min(Math.max(history[0][0], now - 3600), now - 10);
  const top = Math.max(...history.map((p) => p[1])) * 1.1 || 1;
  const pad = 3 * ratio;
  g.strokeStyle = css.getPropertyValue("--line").trim();
  g.lineWidth = 2 * ratio;
  g.lineJoin = "round";
  g.beginPath();
  history.forEach(([t, v], i) => {
    const x = (t - start) / (now - start) * (w - pad);
    const y = h - pad - v / top * (h - 2 * pad);
    if (i) g.lineTo(x, y); else g.moveTo(x, y);
  });
  g.stroke();
  g.fillStyle = css.getPropertyValue("--muted").trim();
  g.font = 12 * ratio + "px system-ui";
  g.fillText(rate(top), 4 * ratio, 14 * ratio);
  g.fillText(clock(start).slice(11, 16) + " UTC", 4 * ratio, h - 4 * ratio);
  g.textAlign = "right";
  g.fillText("now", w - 4 * ratio, h - 4 * ratio);
  g.textAlign = "left";
  c.setAttribute("aria-label", "hash rate since " + clock(start) + " UTC, up to " + rate(top));
}
let last = null;
function show(d) {
  last = d;
  const s = d.summary;
  // The policy's state in the words of the page; paused and failing over
  // first, as they are what an operator looks for.
  const words = { mining: "connected", "awaiting-work": "waiting for work", ready: "connecting",
                  "probe-due": "probing", probing: "probing", waiting: "waiting", connecting: "connecting",
                  stopped: "stopped" };
  const state = s.paused ? "paused"
              : d.failing_over && d.state !== "mining" ? "failing over"
              : words[d.state] || d.state;
  set("state", state);
  $("state").className = state.replace(/ .*/, "");
  set("server", s.pool.endpoint + (s.pool.tls ? " (TLS)" : "") + (s.pool.connected ? "" : " (not connected)"));
  set("hashrate", rate(s.hashrate));
  for (const k of ["accepted", "rejected", "stale", "duplicate"]) set(k, s.shares[k]);
  set("blocks", s.blocks);
  set("difficulty", s.share_difficulty);
  set("effective", rate(d.effective_hashrate["15m"]));
  set("job", s.job ? s.job.id : "none");
  set("jobage", s.job ? span(s.job.age_seconds) : "-");
  set("kernel", s.kernel);
  set("threads", s.threads);
  set("uptime", span(s.uptime_seconds));
  set("version", s.version);
  set("failovers", d.failovers + " over, " + d.failbacks + " back");
  list("perthread", s.thread_hashrates.map((r) => [["span", rate(r)]]));
  list("reasons", d.refusals.length ? d.refusals.map((r) => [["b", r.count + " "], ["span", r.reason]])
                                    : [[["span", "none"]]]);
  list("events", d.events.slice().reverse().map((e) => [["time", clock(e.time)], ["b", e.kind + " "], ["span", e.text]]));
  chart(d.history, d.now);
}
let timer = 0;
async function refresh() {
  clearTimeout(timer);
  const token = sessionStorage.getItem("vornminer-token");
  const headers = token ? { Authorization: "Bearer " + token } : {};
  try {
    const r = await fetch("/status", { headers, cache: "no-store", credentials: "omit" });
    if (r.status === 401) {
      $("main").hidden = true;
      $("login").hidden = false;
      set("state", "token needed");
      set("error", token ? "the token was refused" : "");
      return;
    }
    if (!r.ok) throw new Error("HTTP " + r.status);
    const data = await r.json();
    // Shown first: the chart takes the size the layout gives it.
    $("main").hidden = false;
    $("login").hidden = true;
    show(data);
    set("error", "");
  } catch (e) {
    set("error", "no answer from the miner (" + e.message + ")");
  }
  timer = setTimeout(refresh, REFRESH);
}
$("login").addEventListener("submit", (e) => {
  e.preventDefault();
  sessionStorage.setItem("vornminer-token", $("token").value);
  $("token").value = "";
  refresh();
});
// A change of the system's colour scheme redraws the chart in the new colours.
matchMedia("(prefers-color-scheme: dark)").addEventListener("change", () => last && chart(last.history, last.now));
refresh();
)JS";

std::string script_text() {
  std::string s(kScript);
  const std::string_view mark = "%REFRESH%";
  s.replace(s.find(mark), mark.size(), std::to_string(kPageRefreshMs));
  return s;
}

// "'sha256-<base64>'" of a text, as a policy names an inline element.
std::string source_hash(std::string_view text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr);
  unsigned char encoded[4 * ((EVP_MAX_MD_SIZE + 2) / 3) + 1];
  const int n = EVP_EncodeBlock(encoded, digest, static_cast<int>(length));
  return "'sha256-" + std::string(reinterpret_cast<const char*>(encoded), static_cast<size_t>(n)) + "'";
}

}  // namespace

const std::string& status_page() {
  static const std::string page = [] {
    std::string p = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
                    "<meta name=\"color-scheme\" content=\"light dark\">\n<title>VornMiner</title>\n<style>";
    p += kStyle;
    p += "</style>\n</head>\n<body>";
    p += kBody;
    p += "<script>";
    p += script_text();
    p += "</script>\n</body>\n</html>\n";
    return p;
  }();
  return page;
}

const std::string& status_page_policy() {
  static const std::string policy = "default-src 'none'; script-src " + source_hash(script_text()) +
                                    "; style-src " + source_hash(kStyle) +
                                    "; connect-src 'self'; img-src 'none'; base-uri 'none'; form-action 'none'; "
                                    "frame-ancestors 'none'";
  return policy;
}

}  // namespace api
