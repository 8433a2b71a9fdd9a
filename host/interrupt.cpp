#include "host/interrupt.h"

#include <csignal>

namespace korvane::host {

namespace {

volatile std::sig_atomic_t caught = 0;

extern "C" void onSignal(int signal)
{
    // The first one says why the command ends.
    if (caught == 0)
        caught = signal;
}

} // namespace

void catchInterrupts()
{
    for (const int signal : {SIGINT, SIGHUP, SIGTERM, SIGQUIT})
        std::signal(signal, onSignal);
    std::signal(SIGXFSZ, SIG_IGN);
}

bool interrupted()
{
    return caught != 0;
}

Failure interruption()
{
    switch (caught) {
    case SIGHUP: return Failure(kExitHangUp, "hung up (SIGHUP: the terminal closed)");
    case SIGTERM: return Failure(kExitTerminated, "terminated (SIGTERM)");
    case SIGQUIT: return Failure(kExitQuit, "quit (SIGQUIT: Ctrl-\\)");
    default: return Failure(kExitInterrupted, "interrupted");
    }
}

} // namespace korvane::host
