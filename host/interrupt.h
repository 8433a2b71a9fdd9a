// Ctrl-C, Ctrl-\, a closed terminal (SIGHUP) or a kill (SIGTERM) during a
// render: the block loop stops at the next block and the temporary output
// file is removed on the way out, instead of the process dying with a stray
// file next to the destination. A render that reaches the file-size limit
// (ulimit -f) takes the same way out through the failed write. SIGKILL
// cannot be caught; the next render to the same file removes what it left.
#pragma once

#include "host/failure.h"

namespace korvane::host {

// SIGINT, SIGHUP, SIGTERM and SIGQUIT; SIGXFSZ is ignored, so that a write
// past the limit fails with EFBIG instead of ending the process.
void catchInterrupts();
bool interrupted();

// How a command ends once interrupted: exit code 128 + the signal's number,
// as shells report a process that the signal ended.
Failure interruption();

} // namespace korvane::host
