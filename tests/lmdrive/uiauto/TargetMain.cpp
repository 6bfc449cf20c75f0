// uiauto_target.exe: shows the test dialog in a process of its own, for the
// cross-process tests. Usage: uiauto_target.exe "<caption>"
// Exit code: the dialog's result + 100 × the check box state at the end, or
// 255 when the command line is wrong.
#include <windows.h>
#include <shellapi.h>

#include <memory>

#include "tests/lmdrive/uiauto/TestDialog.h"

namespace {
struct LocalFreer {
    void operator()(wchar_t** p) const noexcept { LocalFree(p); }
};
}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    try {
        int argc = 0;
        std::unique_ptr<wchar_t*, LocalFreer> argv(CommandLineToArgvW(GetCommandLineW(), &argc));
        if (!argv) return 255;
        uitest::DialogOptions options;
        if (argc == 2) options.caption = argv.get()[1];
        if (options.caption.empty()) return 255;
        uitest::DialogObservations seen;
        const INT_PTR result = uitest::RunDialog(options, seen);
        return static_cast<int>(result) + 100 * (seen.checkAtEnd.load() > 0 ? seen.checkAtEnd.load() : 0);
    } catch (...) {
        return 254;
    }
}
