// The control console: a thread reading standard input line by line and
// turning PAUSE, RESUME, STOP, RESTART and THREADS n into flags the session
// loop and the workers obey. It takes no lock and keeps no state.
#pragma once

namespace frontend {

// Handles one line (its line ending already removed).
void handle_control_line(const char* line);

// The thread body: reads 255-character pieces until standard input ends.
void ctrl_reader_fn();

}  // namespace frontend
