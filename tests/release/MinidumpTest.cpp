// A minidump of the running monitor, written from outside as Windows Error
// Reporting or a debugger would (MiniDumpWriteDump), for the check that its
// main thread's frames resolve to function names with the release's symbols
// (tests/release/resolve-minidump.py, run on the build machine). The monitor
// itself writes no dump.
//
// How it works:
//   1. The monitor is started on a fresh link and waits for requests: its main
//      thread, the owner of the hidden main window, is in its message loop.
//   2. Its whole process is dumped with the thread list, the stacks and the
//      module list; a comment stream names the main thread, as its window's
//      owner, so the reader knows which thread to resolve.
//   3. The monitor is told to exit as usual.
#include <gtest/gtest.h>
#include <windows.h>
// dbghelp.h needs windows.h first.
#include <dbghelp.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "framework/Handle.h"
#include "tests/support/MonitorWindow.h"
#include "tests/support/Process.h"
#include "tests/support/Session.h"

namespace {

// Where the dump goes: LM_MINIDUMP_PATH (kept for the check that reads it),
// else a fresh folder of its own (removed at the end).
class DumpFile {
public:
    DumpFile() {
        const wchar_t* path = _wgetenv(L"LM_MINIDUMP_PATH");
        if (path && *path) {
            path_ = path;
            return;
        }
        folder_.emplace(L"lmdump");
        path_ = folder_->path() + L"LabelMonitor.dmp";
    }
    DumpFile(const DumpFile&) = delete;
    DumpFile& operator=(const DumpFile&) = delete;
    const std::wstring& Path() const { return path_; }

private:
    std::optional<TempFolder> folder_;
    std::wstring path_;
};

using MainThreadDump = MonitorSession;

TEST_F(MainThreadDump, IsWrittenFromOutsideWithTheMainThreadNamed) {
    const HWND window = FindMonitorWindow(Pid());
    ASSERT_TRUE(window) << "the monitor's main window did not appear";
    DWORD pid = 0;
    const DWORD mainThread = ::GetWindowThreadProcessId(window, &pid);
    ASSERT_EQ(pid, Pid());

    CHandle process(::OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ | PROCESS_DUP_HANDLE, FALSE, pid));
    ASSERT_TRUE(process) << "OpenProcess: " << ::GetLastError();
    const DumpFile dump;
    const std::wstring& path = dump.Path();
    CHandle file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(file) << "cannot write " << std::string(path.begin(), path.end());

    std::wstring comment = L"main thread " + std::to_wstring(mainThread);
    MINIDUMP_USER_STREAM stream{CommentStreamW, static_cast<ULONG>((comment.size() + 1) * sizeof(wchar_t)),
                                comment.data()};
    MINIDUMP_USER_STREAM_INFORMATION streams{1, &stream};
    ASSERT_TRUE(::MiniDumpWriteDump(process.Get(), pid, file.Get(), MiniDumpNormal, nullptr, &streams, nullptr))
        << "MiniDumpWriteDump: " << ::GetLastError();
    LARGE_INTEGER size{};
    ASSERT_TRUE(::GetFileSizeEx(file.Get(), &size));
    EXPECT_GT(size.QuadPart, 4096) << "the dump holds the threads' stacks";
}

}  // namespace
