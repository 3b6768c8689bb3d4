// Program entry: reads the command line, starts the platform backend and
// hands over to the framework's WinMain, which runs the game's main routine.
// `brumelos --help` lists the options (usageText below).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "framework/core/qxapp.h"
#include "framework/core/qxutil.h"
#include "framework/core/qxwinmain.h"
#include "platform/audio.h"
#include "platform/backend.h"
#include "platform/dialog.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "platform/headless_events.h"
#include "platform/ini.h"
#include "platform/input.h"
#include "platform/random.h"
#include "platform/signals.h"
#include "platform/win.h"
#include "runtime/alerts.h"
#include "runtime/gamemain.h"
#include "runtime/playerdb.h"

namespace {

// Printed on stdout by --help and on stderr after a usage error. The text is separate from the
// argument loop in main, so an option's range or default has to be changed in both.
const char* const usageText =
    "usage: brumelos [options]\n"
    "  --headless            run on the headless backend (no window, virtual clock)\n"
    "  --backend sdl|headless\n"
    "  --settings FILE       the settings file (zebapps.ini)\n"
    "  --drive D=FOLDER      map drive letter D to a folder (repeatable)\n"
    "  --disc FOLDER         the data disc: the same as --drive D=FOLDER\n"
    "  --answer N=B          answer dialog N with button B (repeatable, in order);\n"
    "                        alert=B answers the next message box\n"
    "  --choose-file PATH    headless: answer the next file dialog with that file\n"
    "                        (repeatable, in order; none left cancels); logged\n"
    "                        \"file dialog -> PATH\" or \"file dialog -> (cancel)\"\n"
    "  --events FILE         headless: scripted input, lines \"MS KIND ARGS\" (see README);\n"
    "                        key VK presses and releases, keydown VK / keyup VK hold a key;\n"
    "                        a button at X Y away from the pointer moves it there first\n"
    "  --until MS            end the run at MS with exit code 3\n"
    "  --screenshot MS:FILE  write the screen as PNG at MS (repeatable)\n"
    "  --log FILE            one line per dialog, file dialog, message box, alert,\n"
    "                        script error, sound started (\"sound N\") and movie\n"
    "                        requested (\"movie NAME\")\n"
    "  --tick-ms N           headless: virtual milliseconds per loop turn (default 10)\n"
    "  --pass-ms N           headless: virtual milliseconds every game-window update pass takes\n"
    "  --depth N             the colour depth the start-up check sees (default 8)\n"
    "  --screen WxH          the virtual screen size (default 640x480)\n"
    "  --no-wave-device      report no wave output device\n"
    "  --seed N              seed the random generator with N at start; headless, the\n"
    "                        time of day is N plus the virtual seconds (default 0)\n"
    "  --rand V,V,...        the first random draws answer these values (0 to 32767),\n"
    "                        in order; then the seeded sequence goes on\n"
    "  --trace               start-up steps and frame messages on stderr\n"
    "  --help                this text\n"
    "Times are decimal milliseconds from the start of the run (virtual when headless),\n"
    "0 to 2147483647.\n";

// Times of the command line: milliseconds from the start of the run, as
// those of events files.
constexpr long long kMaxMs = platform::headless::kMaxEventMs;
// The wording of kMaxMs for error messages; usageText states the same range, so the three have to
// change together.
const char* const kMsRange = "0 to 2147483647";

// One requested screenshot, its time counted from runStart. done is set when its turn comes, even
// if the file cannot be written, so a failing shot is not tried again at the next alarm.
struct Shot {
    uint32_t at = 0;
    std::string file;
    bool done = false;
};

// The alarm callback takes no arguments, so the schedule is kept here, where main fills it and
// onAlarm and setNextAlarm read it.
std::vector<Shot> shots;
bool untilSet = false;
uint32_t untilMs = 0;
uint32_t runStart = 0;  // milliseconds() when the run began

// Returns the exit code 2 so that main can report and leave in one statement.
int usageError(const char* program, const std::string& what) {
    std::fprintf(stderr, "%s: %s\n%s", program, what.c_str(), usageText);
    return 2;
}

bool parseNumber(const std::string& text, long long lo, long long hi, long long& out) {
    return platform::headless::parseDecimal(text, lo, hi, out);
}

// Unsigned subtraction stays right when the 32-bit clock wraps: a start of 4294967290 and a clock
// of 10 give 16.
uint32_t runTime() { return milliseconds() - runStart; }

// Declared ahead because onAlarm and setNextAlarm refer to each other.
void setNextAlarm();

// Screenshots and --until, at their times from the start of the run, on
// either backend; also while the loop waits for input.
void onAlarm() {
    // The time is read once, so the shots and the end of the run are judged against the same
    // moment. A late alarm still takes the shots whose time has passed.
    const uint32_t now = runTime();
    for (Shot& s : shots)
        if (!s.done && now >= s.at) {
            s.done = true;
            if (!platform::headless::saveScreenshotPng(s.file))
                std::fprintf(stderr, "brumelos: cannot write %s\n", s.file.c_str());
        }
    // Tested after the shots, so a screenshot at 5000 is written before --until 5000 ends the run.
    if (untilSet && now >= untilMs) {
        std::fprintf(stderr, "brumelos: the run reached --until %u ms and ends\n", untilMs);
        gameLog("until %u reached", untilMs);
        closeGameLog();
        // _Exit runs no destructors or exit handlers and need not flush streams, so the log is
        // closed and the open output streams are flushed by hand first.
        std::fflush(nullptr);
        std::_Exit(3);
    }
    // An alarm covers only the nearest time, so the next one is set after each call.
    setNextAlarm();
}

// Finds the earliest time still to come: with --until 5000, a finished shot at 2000 and a waiting
// one at 3000, next is 3000. Without --until, any starts false and the first waiting shot is taken
// whatever its time; later ones replace it only if earlier.
void setNextAlarm() {
    bool any = untilSet;
    uint32_t next = untilMs;
    for (const Shot& s : shots)
        if (!s.done && (!any || s.at < next)) {
            next = s.at;
            any = true;
        }
    // The alarm is set on the clock of milliseconds(), so runStart is added back. With nothing
    // left to wait for, a null callback is passed and the value of next has no meaning.
    platform::setAlarm(runStart + next, any ? onAlarm : nullptr);
}

// A termination signal is a confirmed quit: the loop ends and the normal
// shut-down runs. Before the loop runs the request waits for it.
bool quitOnSignal() {
    // theApp may still be null, or its loop not yet running, when the signal comes, so both are
    // tested before quit is called.
    if (!theApp || !theApp->running) return false;
    std::fprintf(stderr, "brumelos: ending on a termination signal\n");
    theApp->quit();
    return true;
}

void logDialog(const platform::dialog::Record& r) {
    if (r.missing) gameLog("dialog %d -> -1 (no such dialog)", r.number);
    else gameLog("dialog %d -> %d%s", r.number, r.answer, r.defaulted ? " (default)" : "");
}

void logFileDialog(const std::string& chosen) {
    // An empty path is how a cancelled file dialog arrives here.
    gameLog("file dialog -> %s", chosen.empty() ? "(cancel)" : chosen.c_str());
}

// Events files are a few MB at most.
constexpr size_t kMaxEventsBytes = 4u << 20;

// Reads and parses the whole file before the first event is injected, so a file with a bad line
// adds nothing to the schedule. On failure, error names the file and the reason, and the caller
// prints it.
bool readEvents(const std::string& file, std::string& error) {
    std::string text;
    switch (platform::readWholeHostFile(file, kMaxEventsBytes, text)) {
        case platform::ReadWhole::Ok: break;
        case platform::ReadWhole::NotRegular: error = file + " is not a regular file"; return false;
        case platform::ReadWhole::TooLarge:
            error = file + " is larger than " + std::to_string(kMaxEventsBytes) + " bytes";
            return false;
        default: error = "cannot read " + file; return false;
    }
    std::vector<platform::headless::ScriptedEvent> events;
    std::string why;
    if (!platform::headless::parseEvents(text, events, why)) {
        error = file + ":" + why;
        return false;
    }
    // Each joins the end of the backend's schedule, in time order.
    for (const auto& e : events) e.inject(e.at);
    return true;
}

// The user's runtime folder (else the temp folder) as the temp base.
void chooseTempFolder() {
    const char* run = std::getenv("XDG_RUNTIME_DIR");
    // When the variable is unset or empty, or the folder does not exist, no folder is set and the
    // platform's own choice stands.
    if (run && *run && platform::fileExists(platform::windowsPath(run))) {
        std::string w = platform::windowsPath(run);
        // The path handed on ends in a backslash, added only where it is missing; the empty test
        // comes first because back() needs at least one character.
        if (w.empty() || w.back() != '\\') w += '\\';
        platform::setTempFolder(w);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const char* program = argv[0];
    // A write past a file-size limit fails like one on a full disk.
    platform::ignoreFileSizeSignal();
    bool headless = false;
    // Looked for ahead of the main loop so that --headless wins over the result of chooseBackend
    // wherever it stands on the command line.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--headless") == 0) headless = true;
    platform::BackendKind backend = platform::chooseBackend(argc, argv, true);
    if (headless) backend = platform::BackendKind::Headless;

    struct Answer {
        int number;  // 0: message box
        int button;
    };
    // The loop only collects these options; they are applied after startBackend, so an argument it
    // rejects ends the program before a backend has started.
    std::vector<Answer> answers;
    std::vector<std::string> chosenFiles;
    std::vector<std::pair<char, std::string>> drives;
    std::string settings, eventsFile, logFile, cmdLine;
    // A depth of 0 and a closeAfter of -1 mean the option was not given. closeAfter needs the
    // negative mark because 0 is a time it accepts.
    long long tick = 10, depth = 0, closeAfter = -1, passMs = 0;
    long long screenW = 0, screenH = 0;
    bool noWave = false;
    // -1 means no --seed. The full range 0 to 4294967295 is valid, which is why the type is wider
    // than the seed itself.
    long long seed = -1;
    std::vector<int32_t> chosenDraws;

    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the next argument as the option's value and moves i past it, so the loop does not
        // read it as an option. It returns false, leaving out unchanged, when the command line has
        // ended.
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        std::string v;
        // Already handled by the scan above; the empty branch only keeps it from being reported as
        // unknown.
        if (a == "--headless") {
        } else if (a == "--help" || a == "-h") {
            // Acts when it is reached, so a bad argument standing before --help is reported
            // instead.
            std::fputs(usageText, stdout);
            return 0;
        } else if (a == "--trace") {
            qxTraceEnabled = true;
        } else if (a == "--settings") {
            if (!value(settings)) return usageError(program, "--settings needs a file");
        } else if (a == "--drive" || a == "--disc") {
            if (!value(v)) return usageError(program, a + " needs a value");
            // Rewritten into the --drive form to share its checks. An empty folder becomes a bare
            // D=, which is too short and is refused below.
            if (a == "--disc") v = "D=" + v;
            // The length is tested first because the other tests index into the text. The cast is
            // needed because isalpha is undefined for negative char values.
            if (v.size() < 3 || v[1] != '=' || !std::isalpha(static_cast<unsigned char>(v[0])))
                return usageError(program, "--drive needs D=FOLDER");
            drives.emplace_back(v[0], v.substr(2));
        } else if (a == "--answer") {
            if (!value(v)) return usageError(program, "--answer needs N=B");
            const size_t eq = v.find('=');
            long long n = 0, b = 0;
            // The missing '=' has to be tested first: npos + 1 wraps to 0, and the whole text
            // would be parsed as the button.
            if (eq == std::string::npos || !parseNumber(v.substr(eq + 1), -1, 65535, b))
                return usageError(program, "--answer needs N=B");
            const std::string key = v.substr(0, eq);
            // Dialog numbers start at 1, which leaves 0 to mark a message box: 12=1 answers dialog
            // 12 with button 1, alert=1 a message box.
            if (key == "alert") n = 0;
            else if (!parseNumber(key, 1, 65535, n)) return usageError(program, "--answer needs N=B");
            answers.push_back(Answer{static_cast<int>(n), static_cast<int>(b)});
        } else if (a == "--choose-file") {
            // An empty path is refused because logFileDialog reads one as a cancelled dialog.
            if (!value(v) || v.empty()) return usageError(program, "--choose-file needs a path");
            chosenFiles.push_back(v);
        } else if (a == "--events") {
            if (!value(eventsFile)) return usageError(program, "--events needs a file");
        } else if (a == "--until") {
            long long ms = 0;
            if (!value(v) || !parseNumber(v, 0, kMaxMs, ms))
                return usageError(program, std::string("--until needs MS, ") + kMsRange);
            // When the option is repeated, the last time given counts.
            untilSet = true;
            untilMs = static_cast<uint32_t>(ms);
        } else if (a == "--screenshot") {
            long long ms = 0;
            // A missing value and a missing colon both end as npos and share the error below. The
            // cut is at the first colon, so the file name may hold others: 1500:C:\a.png gives
            // 1500 and C:\a.png.
            const size_t colon = value(v) ? v.find(':') : std::string::npos;
            if (colon == std::string::npos || !parseNumber(v.substr(0, colon), 0, kMaxMs, ms) ||
                colon + 1 >= v.size())
                return usageError(program, std::string("--screenshot needs MS:FILE.png, MS ") + kMsRange);
            shots.push_back(Shot{static_cast<uint32_t>(ms), v.substr(colon + 1)});
        } else if (a == "--log") {
            if (!value(logFile)) return usageError(program, "--log needs a file");
        } else if (a == "--tick-ms") {
            // The least step is 1, since turns of 0 ms would not move the virtual clock on;
            // --pass-ms adds to it and may be 0.
            if (!value(v) || !parseNumber(v, 1, 100000, tick))
                return usageError(program, "--tick-ms needs N, 1 to 100000");
        } else if (a == "--pass-ms") {
            if (!value(v) || !parseNumber(v, 0, 100000, passMs)) return usageError(program, "--pass-ms needs N");
        } else if (a == "--depth") {
            // Starts at 1, so 0 stays free to mean that no depth was given.
            if (!value(v) || !parseNumber(v, 1, 32, depth)) return usageError(program, "--depth needs N");
        } else if (a == "--screen") {
            // 800x600 is cut at the x into 800 and 600. The lower limit of 64 keeps 0 free as the
            // mark for no size given.
            const size_t x = value(v) ? v.find('x') : std::string::npos;
            if (x == std::string::npos || !parseNumber(v.substr(0, x), 64, 4096, screenW) ||
                !parseNumber(v.substr(x + 1), 64, 4096, screenH))
                return usageError(program, "--screen needs WxH");
        } else if (a == "--seed") {
            if (!value(v) || !parseNumber(v, 0, 0xFFFFFFFFll, seed)) return usageError(program, "--seed needs N");
        } else if (a == "--rand") {
            if (!value(v)) return usageError(program, "--rand needs V,V,...");
            // Cuts the list at its commas. For 5,17 the first piece is 5 and at becomes 2; then no
            // comma is found, and the huge length npos - at makes substr take the rest, 17. After
            // a trailing comma at equals the length, which substr still accepts and answers with
            // an empty piece.
            for (size_t at = 0;;) {
                const size_t comma = v.find(',', at);
                long long draw = 0;
                if (!parseNumber(v.substr(at, comma - at), 0, 32767, draw))
                    return usageError(program, "--rand needs V,V,... of 0 to 32767");
                chosenDraws.push_back(static_cast<int32_t>(draw));
                if (comma == std::string::npos) break;
                at = comma + 1;
            }
        } else if (a == "--no-wave-device") {
            noWave = true;
        } else if (a == "--headless-close-after") {
            if (!value(v) || !parseNumber(v, 0, kMaxMs, closeAfter))
                return usageError(program, "--headless-close-after needs MS");
        } else {
            return usageError(program, "unknown argument: " + a);
        }
        if (!cmdLine.empty()) cmdLine += ' ';
        cmdLine += a;
    }

    if (screenW > 0 && !platform::setScreenSize(static_cast<int32_t>(screenW), static_cast<int32_t>(screenH)))
        return usageError(program, "--screen: size refused");
    if (!platform::startBackend(backend)) {
        // Exit code 1 means the backend did not start, which sets it apart from 2 for the command
        // line and 3 for --until.
        std::fprintf(stderr, "%s: cannot start the %s backend\n", program, platform::backendName(backend));
        return 1;
    }
    qxTrace("backend %s", platform::backendName(backend));
    const bool isHeadless = backend == platform::BackendKind::Headless;

    for (const auto& [letter, folder] : drives)
        if (!platform::setDriveRoot(letter, folder)) return usageError(program, "--drive: bad letter");
    chooseTempFolder();
    if (!settings.empty()) platform::ini::setSettingsFile(settings);
    if (depth > 0) platform::dialog::setColorDepth(static_cast<int32_t>(depth));
    // Both the start-up check's view of the device and the headless sound output are told, so that
    // the two agree.
    if (noWave) {
        platform::dialog::setWaveDevicePresent(false);
        platform::headless_audio::setNoDevice(true);
    }
    // The answers are queued in command-line order, message boxes and numbered dialogs through
    // separate calls, before the game can open either.
    for (const Answer& ans : answers) {
        if (ans.number == 0) platform::headless::queueMessageBoxAnswer(ans.button);
        else platform::dialog::queueAnswer(ans.number, ans.button);
    }
    if (!logFile.empty() && !openGameLog(logFile)) {
        std::fprintf(stderr, "%s: cannot write %s\n", program, logFile.c_str());
        // The backend is running by now, so this and the later error returns stop it before
        // leaving.
        platform::stopBackend();
        return 2;
    }
    platform::dialog::setLogHook(logDialog);
    platform::dialog::setFileLogHook(logFileDialog);
    for (const std::string& f : chosenFiles) platform::dialog::queueFileAnswer(f);
    // On a windowed backend only the generator is seeded; headless, the time of day follows the
    // seed as well, so a run can be repeated with the same clock.
    if (seed >= 0) {
        platform::setStartSeed(static_cast<uint32_t>(seed));
        if (isHeadless) platform::setHeadlessTimeBase(static_cast<uint32_t>(seed));
    }
    for (int32_t draw : chosenDraws) platform::queueRandom(draw);
    if (isHeadless) {
        platform::headless::setTurnStep(static_cast<uint32_t>(tick));
        platform::headless::setPassStep(static_cast<uint32_t>(passMs));
        // No window system hands out the focus on the headless backend, so it is injected before
        // the loop starts.
        platform::headless::injectFocus(true);
        if (closeAfter >= 0) platform::headless::injectClose(static_cast<uint32_t>(closeAfter));
    } else if (closeAfter >= 0) {
        std::fprintf(stderr, "%s: --headless-close-after needs the headless backend\n", program);
        platform::stopBackend();
        return 2;
    }
    // Tested after the argument loop, so it does not matter whether --events or the choice of
    // backend comes first.
    if (!eventsFile.empty() && !isHeadless) {
        std::fprintf(stderr, "%s: --events needs the headless backend\n", program);
        platform::stopBackend();
        return 2;
    }
    if (!eventsFile.empty()) {
        std::string error;
        if (!readEvents(eventsFile, error)) {
            std::fprintf(stderr, "%s: --events: %s\n", program, error.c_str());
            platform::stopBackend();
            return 2;
        }
    }
    // Taken once the set-up above is done, so its duration does not count towards --until or the
    // screenshot times. It has to precede setNextAlarm, which adds it to those times.
    runStart = milliseconds();
    setNextAlarm();
    platform::catchTerminationSignals(quitOnSignal);

    // Only the address is used, as a non-null token; being static, it stays valid for the whole
    // run.
    static const char programInstance = 0;  // the program's instance token
    installPlayerServices();
    // The framework's WinMain runs the game through this pointer, so it has to be set before the
    // call.
    gameMainRoutine = gameMain;
    int result = WinMain(&programInstance, nullptr, cmdLine.c_str(), 1);
    // A non-zero result from WinMain takes precedence: 1 with a gameExitCode of 4 ends as 1, and 0
    // with 4 ends as 4.
    if (result == 0) result = gameExitCode;
    // Written before the log closes. A run ended by --until leaves through _Exit and does not get
    // here, so its log has the until line and no exit line.
    gameLog("exit %d", result);
    closeGameLog();
    platform::stopBackend();
    return result;
}
