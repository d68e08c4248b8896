// The exception that carries a signal's end out of work that does not come back to the main loop
// by itself.
#pragma once

// Thrown where SIGINT or SIGTERM stopped such work (a script that loops): the loop takes it as
// the signal's end. No fatal error: no log line, no emergency clean-up, no box, exit status 0.
// Like OS_FatalError it is never swallowed: no catch (...) without rethrow.
class OS_SignalStop
{
};
