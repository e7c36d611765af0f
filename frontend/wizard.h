// The interactive setup wizard: offers the saved configuration, or walks
// through eight steps (mode, server, password, wallet, worker, CPU profile,
// schedules, a test connection), shows a summary, saves, fills the run
// settings and asks whether to start mining. Main thread only, before any
// session thread exists; the dialogue is on standard output, answers on
// standard input.
#pragma once

#include <cstddef>

namespace frontend {

// The official pool, offered as the first server choice with port 3333.
inline constexpr const char* kOfficialPoolHost = "pool.vorncoin.org";

struct WizardResult {
  bool start_mining = false;  // run settings filled; launch with `threads`
  int threads = 1;            // 1..256, when start_mining
  int status = 0;             // exit status when not start_mining
};

WizardResult run_wizard();

// Reads one line into buf (at most size-1 characters) without its trailing
// line feeds and carriage returns. 1, or 0 at end of input or on an error.
// The rest of a line longer than that is read and dropped: every answer is
// one whole line.
int wiz_read_line(char* buf, size_t size);

// Yes/no question; end of input and an empty answer give `def`. Only the
// first character counts (Y/y, N/n); anything else asks again.
int wiz_yn(const char* question, int def);

// Numbered menu: 1..max, or `def` for end of input or an empty answer (even
// when def lies outside 1..max). Anything else asks again.
int wiz_menu(const char* question, int max, int def);

// Text answer into buf; an empty answer takes `def` (when not empty). 0 with
// buf emptied at end of input, else 1.
int wiz_prompt(const char* question, char* buf, size_t size, const char* def);

}  // namespace frontend
