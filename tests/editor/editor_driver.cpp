// Drives a plug-in's editor for the tests: opens it in a window the way
// `korvane edit` does, then plays a script of clicks, drags and keys against
// it (synthesised with XTest, so they reach the editor as a user's would)
// and of host actions, printing what the plug-in reports back.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "host/edit.h"
#include "host/failure.h"
#include "host/interrupt.h"
#include "host/parameter_setting.h"
#include "host/plugin.h"

namespace korvane::host {
namespace {

constexpr const char* kUsage = R"(usage: korvane_editor_driver PLUGIN SCRIPT [--trace]

Opens the plug-in's editor in a window as korvane edit does, plays SCRIPT
against it and closes it. --trace prints automation and edit gestures as
the plug-in reports them. Needs an X display.

Script steps, one a line (# starts a comment); window coordinates in pixels:
  wait S                 keep the editor idling for S seconds
  click X Y [shift] [ctrl] [alt]
  drag X1 Y1 X2 Y2 [shift] [ctrl] [alt]
  wheel X Y up|down
  type TEXT              keys typed into the window (the text box)
  key NAME               one key by its X name: Return, Escape, BackSpace
  hostkey up|down|left|right [shift]
                         a key the host forwards (effEditKeyDown)
  set NAME_OR_INDEX=VALUE
                         a host-side parameter change, as automation
  process RATE FRAMES    set the sample rate and process one block of silence
  screenshot FILE        the window as a PNG
  print                  the eleven parameter values
Mouse and keys are synthesised with the XTest extension, as a user's.
)";

struct Step {
    int line;
    std::vector<std::string> words;
};

std::vector<Step> readScript(const std::string& path)
{
    std::ifstream in(path);
    if (!in)
        throw Failure(kExitInput, "cannot read the script " + path);
    std::vector<Step> steps;
    std::string text;
    for (int line = 1; std::getline(in, text); ++line) {
        text = text.substr(0, text.find('#'));
        std::istringstream words(text);
        Step step{line, {}};
        // "type" and "set" keep the rest of the line as one word.
        for (std::string w; words >> w;) {
            step.words.push_back(w);
            if (step.words.size() == 1 && (w == "type" || w == "set")) {
                std::string rest;
                std::getline(words >> std::ws, rest);
                step.words.push_back(rest);
                break;
            }
        }
        if (!step.words.empty())
            steps.push_back(step);
    }
    return steps;
}

// Plays a script against the editor's window: input through XTest, as
// if a user moved the mouse and typed, and host actions through the
// dispatcher.
class ScriptPlayer {
public:
    ScriptPlayer(const Plugin& plugin, const EditorWindow& editor, std::vector<Step> steps)
        : plugin(plugin), editor(editor), display(editor.display), window(editor.window), steps(std::move(steps))
    {
        int event = 0, error = 0, major = 0, minor = 0;
        if (!XTestQueryExtension(display, &event, &error, &major, &minor))
            throw Failure(kExitFailure, "the X server has no XTest extension, which scripts need");
    }

    bool finished() const { return next >= steps.size() && !waiting(); }

    // Runs the steps due now; called between idle calls.
    void advance()
    {
        while (!waiting() && next < steps.size())
            run(steps[next++]);
    }

private:
    bool waiting() const { return std::chrono::steady_clock::now() < resumeAt; }

    [[noreturn]] void bad(const Step& step, const std::string& why) const
    {
        throw Failure(kExitUsage, "script line " + std::to_string(step.line) + ": " + why);
    }

    double number(const Step& step, size_t i) const
    {
        if (i >= step.words.size())
            bad(step, step.words[0] + " needs more arguments");
        try {
            return std::stod(step.words[i]);
        } catch (const std::exception&) {
            bad(step, "\"" + step.words[i] + "\" is not a number");
        }
    }

    void moveTo(int x, int y)
    {
        int rootX = 0, rootY = 0;
        Window child = 0;
        XTranslateCoordinates(display, window, DefaultRootWindow(display), x, y, &rootX, &rootY, &child);
        XTestFakeMotionEvent(display, DefaultScreen(display), rootX, rootY, CurrentTime);
    }

    void modifiers(const Step& step, size_t from, bool press)
    {
        for (size_t i = from; i < step.words.size(); ++i) {
            const std::string& m = step.words[i];
            const KeySym sym = m == "shift" ? XK_Shift_L : m == "ctrl" ? XK_Control_L : m == "alt" ? XK_Alt_L : 0;
            if (sym == 0)
                bad(step, "unknown modifier " + m);
            XTestFakeKeyEvent(display, XKeysymToKeycode(display, sym), press, CurrentTime);
        }
    }

    void tap(KeySym sym, bool shifted)
    {
        const KeyCode code = XKeysymToKeycode(display, sym);
        const KeyCode shift = XKeysymToKeycode(display, XK_Shift_L);
        if (shifted)
            XTestFakeKeyEvent(display, shift, True, CurrentTime);
        XTestFakeKeyEvent(display, code, True, CurrentTime);
        XTestFakeKeyEvent(display, code, False, CurrentTime);
        if (shifted)
            XTestFakeKeyEvent(display, shift, False, CurrentTime);
    }

    void run(const Step& step)
    {
        const std::string& verb = step.words[0];
        if (verb == "wait") {
            resumeAt = std::chrono::steady_clock::now() +
                       std::chrono::microseconds(static_cast<int64_t>(number(step, 1) * 1e6));
        } else if (verb == "click") {
            moveTo(static_cast<int>(number(step, 1)), static_cast<int>(number(step, 2)));
            modifiers(step, 3, true);
            XTestFakeButtonEvent(display, 1, True, CurrentTime);
            XTestFakeButtonEvent(display, 1, False, CurrentTime);
            modifiers(step, 3, false);
        } else if (verb == "drag") {
            const double x1 = number(step, 1), y1 = number(step, 2), x2 = number(step, 3), y2 = number(step, 4);
            moveTo(static_cast<int>(x1), static_cast<int>(y1));
            modifiers(step, 5, true);
            XTestFakeButtonEvent(display, 1, True, CurrentTime);
            for (int i = 1; i <= 10; ++i)
                moveTo(static_cast<int>(x1 + (x2 - x1) * i / 10), static_cast<int>(y1 + (y2 - y1) * i / 10));
            XTestFakeButtonEvent(display, 1, False, CurrentTime);
            modifiers(step, 5, false);
        } else if (verb == "wheel") {
            moveTo(static_cast<int>(number(step, 1)), static_cast<int>(number(step, 2)));
            const unsigned button = step.words.size() > 3 && step.words[3] == "down" ? 5 : 4;
            XTestFakeButtonEvent(display, button, True, CurrentTime);
            XTestFakeButtonEvent(display, button, False, CurrentTime);
        } else if (verb == "type") {
            for (char c : step.words.size() > 1 ? step.words[1] : std::string())
                tap(static_cast<KeySym>(static_cast<unsigned char>(c)), c >= 'A' && c <= 'Z');
        } else if (verb == "key") {
            const KeySym sym = step.words.size() > 1 ? XStringToKeysym(step.words[1].c_str()) : NoSymbol;
            if (sym == NoSymbol)
                bad(step, "key needs an X key name such as Return");
            tap(sym, false);
        } else if (verb == "hostkey") {
            // The host's virtual key numbers: left 11, up 12, right 13, down 14.
            const std::string which = step.words.size() > 1 ? step.words[1] : "";
            const int virt = which == "left" ? 11 : which == "up" ? 12 : which == "right" ? 13 : which == "down" ? 14 : 0;
            if (virt == 0)
                bad(step, "hostkey takes up, down, left or right");
            const float modifier = step.words.size() > 2 && step.words[2] == "shift" ? 1.0f : 0.0f;
            plugin.dispatch(effEditKeyDown, 0, virt, nullptr, modifier);
        } else if (verb == "set") {
            applyAssignment(plugin, parseAssignment(step.words.size() > 1 ? step.words[1] : ""));
        } else if (verb == "process") {
            const float rate = static_cast<float>(number(step, 1));
            const int frames = static_cast<int>(number(step, 2));
            if (frames < 0 || frames > (1 << 20))
                bad(step, "process takes 0 to 1048576 frames");
            plugin.dispatch(effSetSampleRate, 0, 0, nullptr, rate);
            std::vector<float> in(static_cast<size_t>(frames)), out(static_cast<size_t>(frames));
            float* inputs[1] = {in.data()};
            float* outputs[1] = {out.data()};
            plugin.effect().processReplacing(&plugin.effect(), inputs, outputs, frames);
        } else if (verb == "screenshot") {
            if (step.words.size() < 2)
                bad(step, "screenshot needs a file");
            writeScreenshot(editor, step.words[1]);
        } else if (verb == "print") {
            for (int32_t i = 0; i < plugin.effect().numParams; ++i)
                std::printf("parameter %d %.8g %s\n", i, static_cast<double>(plugin.parameter(i)),
                            plugin.parameterDisplay(i).c_str());
            std::fflush(stdout);
        } else {
            bad(step, "unknown step \"" + verb + "\"");
        }
        XSync(display, False);
    }

    const Plugin& plugin;
    EditorWindow editor;
    Display* display;
    Window window;
    std::vector<Step> steps;
    size_t next = 0;
    std::chrono::steady_clock::time_point resumeAt{};
};

void traceEdit(int32_t opcode, int32_t index, float value)
{
    if (opcode == audioMasterAutomate)
        std::printf("automate %d %.8g\n", index, static_cast<double>(value));
    else
        std::printf("%s %d\n", opcode == audioMasterBeginEdit ? "begin" : "end", index);
    std::fflush(stdout);
}

int run(int argc, char** argv)
{
    std::vector<std::string> positional;
    bool trace = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0) {
            std::fputs(kUsage, stdout);
            return kExitOk;
        }
        if (std::strcmp(argv[i], "--trace") == 0)
            trace = true;
        else
            positional.emplace_back(argv[i]);
    }
    if (positional.size() != 2)
        throw Failure(kExitUsage, "give a plug-in and a script (--help)");
    const auto plugin = Plugin::load(positional[0]);
    plugin->dispatch(effOpen);
    std::vector<Step> steps = readScript(positional[1]);
    if (trace)
        hostContext().onEdit = &traceEdit;
    // Made at the first idle call: the editor is open by then, and XTest
    // is asked for on the window's own connection.
    std::optional<ScriptPlayer> player;
    EditOptions options;
    options.beforeIdle = [&](const EditorWindow& window) {
        if (!player)
            player.emplace(*plugin, window, std::move(steps));
        player->advance();
        return !player->finished();
    };
    runEditor(*plugin, options);
    hostContext().onEdit = nullptr;
    return interrupted() ? interruption().code : kExitOk;
}

} // namespace
} // namespace korvane::host

int main(int argc, char** argv)
{
    using namespace korvane::host;
    catchInterrupts();
    try {
        return run(argc, argv);
    } catch (const Failure& f) {
        std::fflush(stdout);
        std::fprintf(stderr, "korvane_editor_driver: error: %s\n", f.what());
        return f.code;
    } catch (const std::exception& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "korvane_editor_driver: error: %s\n", e.what());
        return kExitFailure;
    }
}
