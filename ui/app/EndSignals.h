#pragma once

namespace hollow {

// The signals a desktop or a terminal sends to end a program (SIGTERM at logout, SIGINT for
// Ctrl-C, SIGHUP when the terminal goes) are turned into a byte on a pipe, so that the window
// thread can end the program the orderly way, as Exit does, instead of the process dying where
// it stands. Installed once, first thing, before any thread starts: a signal that arrives before
// the message loop runs waits in the pipe.
void CatchEndSignals();

// The pipe's reading end (-1 before CatchEndSignals): readable once one of the signals arrived.
int EndSignalsDescriptor();

// Empties the pipe; answers whether a signal had arrived.
bool TakeEndSignals();

}  // namespace hollow
