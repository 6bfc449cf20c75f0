#include "tools/lmdrive/Options.h"

#include <cstdint>
#include <string_view>

#include "serverlink/LinkFrame.h"
#include "framework/Handle.h"
#include "tools/lmdrive/Status.h"
#include "tools/common/Text.h"
#include "tools/lmdrive/Text.h"

namespace {

[[noreturn]] void Usage(const std::wstring& message) { throw Failure{kExitUsage, message + L" (see lmdrive --help)"}; }

}  // namespace

Options ParseOptions(int argc, wchar_t** argv) {
    Options options;
    int i = 1;
    for (; i < argc; ++i) {
        std::wstring_view arg = argv[i];
        if (arg == L"--") {
            ++i;
            break;
        }
        if (arg.size() < 2 || arg[0] != L'-') break;
        std::wstring_view name = arg;
        std::wstring value;
        bool hasValue = false;
        if (const size_t eq = arg.find(L'='); arg.starts_with(L"--") && eq != std::wstring_view::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
            hasValue = true;
        }
        const auto takeValue = [&]() -> std::wstring {
            if (hasValue) return value;
            if (i + 1 >= argc) Usage(std::wstring(name) + L" needs a value");
            return argv[++i];
        };
        // A time bound: 1 ms to an hour.
        const auto takeMilliseconds = [&]() -> DWORD {
            const std::wstring text = takeValue();
            int64_t ms = 0;
            if (!ParseNumber(text, ms) || ms < 1 || ms > 3600000) {
                Usage(std::wstring(name) + L" " + text + L": 1 to 3600000 ms");
            }
            return static_cast<DWORD>(ms);
        };
        if (name == L"--monitor") {
            options.monitor = takeValue();
        } else if (name == L"--server") {
            options.server = takeValue();
            if (!lmlink::IsSafeServerName(options.server)) {
                Usage(L"--server: the name must be 1 to 200 units, without backslash or control characters");
            }
        } else if (name == L"--timeout") {
            options.timeoutMs = takeMilliseconds();
        } else if (name == L"--connect-timeout") {
            options.connectTimeoutMs = takeMilliseconds();
        } else if (name == L"--deliver") {
            options.delivery = takeValue();
            if (options.delivery != L"post" && options.delivery != L"send" && options.delivery != L"concurrent") {
                Usage(L"--deliver " + options.delivery + L": post, send or concurrent");
            }
        } else if (name == L"--link-shake-seed") {
            options.shakeSeed = takeValue();
            uint32_t seed = 0;
            if (!lmlink::ParseShakeSeed(options.shakeSeed, seed)) {
                Usage(L"--link-shake-seed " + options.shakeSeed + L": 0 to " + std::to_wstring(lmlink::kMaxShakeSeed));
            }
        } else if (name == L"--json") {
            options.jsonFile = takeValue();
        } else if (name == L"--script") {
            options.scriptFile = takeValue();
        } else if (name == L"--guard" && !hasValue) {
            options.guard = true;
        } else if (name == L"--keep" && !hasValue) {
            options.keep = true;
        } else if ((name == L"-q" || name == L"--quiet") && !hasValue) {
            options.quiet = true;
        } else if (name == L"--dry-run" && !hasValue) {
            options.dryRun = true;
        } else if ((name == L"--help" || name == L"-h" || name == L"-?") && !hasValue) {
            options.help = true;
        } else {
            Usage(L"unknown option " + std::wstring(arg));
        }
    }
    for (int n = 1; i < argc; ++i, ++n) {
        options.lines.push_back({L"argument " + std::to_wstring(n), argv[i]});
    }
    return options;
}

std::vector<ScriptLine> ReadScript(const std::wstring& path) {
    CHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                             nullptr));
    if (!file) Usage(L"cannot open script " + path + L": system error " + std::to_wstring(GetLastError()));
    std::string bytes;
    char chunk[4096];
    DWORD got = 0;
    while (ReadFile(file.Get(), chunk, sizeof chunk, &got, nullptr) && got != 0) bytes.append(chunk, got);
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.erase(0, 3);
    std::wstring text;
    if (!FromUtf8(bytes, text)) Usage(L"script " + path + L" is not UTF-8");

    std::vector<ScriptLine> lines;
    size_t start = 0;
    for (int number = 1; start <= text.size(); ++number) {
        size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos) end = text.size();
        std::wstring line = text.substr(start, end - start);
        if (!line.empty() && line.back() == L'\r') line.pop_back();
        start = end + 1;
        const size_t first = line.find_first_not_of(L" \t");
        if (first == std::wstring::npos || line[first] == L'#') continue;
        lines.push_back({path + L":" + std::to_wstring(number), line});
    }
    return lines;
}

std::wstring HelpText(const CommandTable& table) {
    std::wstring text =
        L"lmdrive: the spooler side's stand-in. Creates the link pipe for a server name, starts the\n"
        L"monitor with that name as its whole command line, sends requests and reports each answer\n"
        L"as one JSON line.\n"
        L"\n"
        L"Usage: lmdrive [options] [--] [REQUEST LINE]...\n"
        L"  Each argument after the options is one request line; --script lines run first.\n"
        L"\n"
        L"Options:\n"
        L"  --monitor PATH  the monitor to start (default: LabelMonitor.exe beside lmdrive.exe)\n"
        L"  --server NAME   server name (default: a fresh name per run); pipe \\\\.\\pipe\\ZemLabelLink.NAME\n"
        L"  --timeout MS    time to wait for each answer and for the monitor to connect (default 10000)\n"
        L"  --connect-timeout MS\n"
        L"                  time to wait for the monitor to connect instead (default: --timeout)\n"
        L"  --json FILE     JSON lines go to FILE; stdout shows a short summary per request\n"
        L"  --script FILE   request lines from a UTF-8 file, one per line; # comments, blank lines skipped\n"
        L"  --guard         every request goes GUARDED: the link places it flush against an\n"
        L"                  inaccessible page, so a monitor that reads past it crashes\n"
        L"  --deliver post|send|concurrent\n"
        L"                  how the link hands each request to the monitor's window: posted (the\n"
        L"                  default), or sent, the handler then running inside the link's send and\n"
        L"                  the next request waiting for it, or sent from several threads, the next\n"
        L"                  request sent while the handler before it still runs (sets\n"
        L"                  LM_LINK_DELIVERY for the monitor)\n"
        L"  --link-shake-seed N\n"
        L"                  the link pauses 0-20 ms before each delivery, drawn from seed N (0 to\n"
        L"                  4294967295; sets LM_LINK_SHAKE_SEED for the monitor)\n"
        L"  --keep          do not wait for the monitor to end at the end\n"
        L"  --dry-run       print each encoded request as a JSON line with its hex; start nothing\n"
        L"  -q              no summary, no notes; JSON lines and errors only\n"
        L"  --help          this text\n"
        L"\n"
        L"Request lines: NAME key=value ...\n"
        L"  Numbers: decimal, negative, or 0x hex. TEXTn: at most n UTF-16 units; \"quote\" values\n"
        L"  with blanks, \\\" and \\\\ escape inside quotes. guard=0|1 on any request.\n"
        L"  A line starting with ! is sent even when a text is too long (it then fills its whole\n"
        L"  slot, without terminator) or a number is out of range (cast to its low 32 bits).\n"
        L"  Without !, such a line is refused, and so is the whole run, before anything starts.\n";
    std::wstring group;
    for (const CommandDef& command : table.all()) {
        if (command.group != group) {
            group = command.group;
            text += L"\n" + group + L":\n";
        }
        std::wstring head = L"  " + command.name + (command.synopsis.empty() ? L"" : L" " + command.synopsis);
        text += head + L"\n      " + command.help + L"\n";
    }
    text +=
        L"\n"
        L"Each request must be answered once (RESPONSE, 1036 bytes) and then released once (CLOSED).\n"
        L"JSON line: {\"id\",\"code\",\"name\",\"nHandled\", decoded fields, \"released\", [\"errors\"],\n"
        L"\"us\" (send to release), \"raw\" (hex of the answer)}; at the end {\"event\":\"monitor-exit\",...}.\n"
        L"At the end: after exit, lmdrive waits up to 5 s for the monitor to end; otherwise it closes\n"
        L"the pipe (the monitor then ends by itself) and waits up to 15 s. A monitor still running\n"
        L"then is ended by lmdrive.\n"
        L"\n"
        L"Exit status:\n"
        L"  0  every request answered and released; the monitor ended with exit code 0\n"
        L"  1  lmdrive itself failed (output not writable, out of memory)\n"
        L"  2  bad option or request line; nothing was started or sent\n"
        L"  3  the pipe could not be created (name in use) or the monitor not started\n"
        L"  4  the monitor did not connect in time, or another process connected\n"
        L"  5  a request got no answer within the time-out\n"
        L"  6  the monitor ended or closed the link with requests outstanding\n"
        L"  7  an answer or release was missing, repeated or out of order, or a frame was malformed\n"
        L"  8  the monitor did not end in time at the end; lmdrive ended it\n"
        L"  9  the monitor ended with a non-zero exit code\n"
        L"  10 a check did not hold: expect, expect-topmost, expect-gone or text ... expect=\n"
        L"  11 a UI action could not be done: the window did not come within its time-out, a\n"
        L"     control is missing or disabled, a click, key or picture failed; the remaining\n"
        L"     lines are skipped\n"
        L"  The first failure decides the status.\n";
    return text;
}
