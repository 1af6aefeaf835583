#pragma once
// SIGTERM, SIGINT and SIGHUP (a logout, Ctrl+C in the terminal) end the
// message loop as Quit does, so that the window is destroyed and its
// temporary folder removed instead of left behind.

namespace fretwright::win {

// Call once, after the application object exists; false when the signals
// cannot be watched (the program then ends on them as before).
bool quit_on_termination_signals();

}  // namespace fretwright::win
