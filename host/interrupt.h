// Ctrl-C, a closed terminal (SIGHUP) or a kill (SIGTERM) during a render: the
// block loop stops at the next block and the temporary output file is
// removed on the way out, instead of the process dying with a stray file
// next to the destination.
#pragma once

#include "host/failure.h"

namespace korvane::host {

void catchInterrupts();  // SIGINT, SIGHUP and SIGTERM
bool interrupted();

// How a command ends once interrupted: exit code 128 + the signal's number,
// as shells report a process that the signal ended.
Failure interruption();

} // namespace korvane::host
