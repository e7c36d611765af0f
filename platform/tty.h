// Terminal detection for the choice between the setup wizard and batch use.
#pragma once

namespace platform {

// True when standard input is an interactive terminal.
bool stdin_is_terminal();

}  // namespace platform
