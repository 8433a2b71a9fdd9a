#include "host/progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace korvane::host {

namespace {

// Below this a bar would only flicker.
constexpr auto kDelay = std::chrono::milliseconds(400);
constexpr int kWidth = 30;
constexpr int kNarrowest = 10;

int terminalColumns()
{
    winsize size{};
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}

} // namespace

Progress::Progress(std::string name, int64_t frames)
    : label(std::move(name)), total(frames), terminal(isatty(STDERR_FILENO) == 1),
      start(std::chrono::steady_clock::now())
{
}

Progress::~Progress()
{
    if (shown)
        std::fprintf(stderr, "\r\033[K");
}

void Progress::update(int64_t done)
{
    if (!terminal || total <= 0)
        return;
    if (!shown && std::chrono::steady_clock::now() - start < kDelay)
        return;
    const int percent = static_cast<int>(done * 100 / total);
    if (percent == lastPercent)
        return;
    lastPercent = percent;
    shown = true;
    // "LABEL [###   ]  42%" short of the last column, where the cursor would
    // wrap to a new line: the bar narrows first, then the label is cut. The
    // width is read each time, as the window may be resized meanwhile.
    const int room = terminalColumns() - 1 - 8;
    const int labelLength = static_cast<int>(label.size());
    const int width = std::clamp(room - labelLength, std::min(kNarrowest, std::max(room, 0)), kWidth);
    const int shownLabel = std::clamp(room - width, 0, labelLength);
    const int filled = percent * width / 100;
    std::fprintf(stderr, "\r%.*s [%.*s%*s] %3d%%", shownLabel, label.c_str(), filled,
                 "##############################", width - filled, "", percent);
    std::fflush(stderr);
}

} // namespace korvane::host
