// The spooler side's pipe while lmdrive holds it: another process cannot
// create a second instance of the name (squat on it), nor connect to it.
// (A client other than the monitor lmdrive started is refused by lmdrive's
// own tests; that the pipe refuses remote clients is checked in its source
// by reliability.PipeFlags, since a remote client cannot be made here.)
#include <gtest/gtest.h>

#include <string>

#include "bench/host/LinkHost.h"
#include "framework/Handle.h"
#include "serverlink/LinkFrame.h"
#include "tests/support/Process.h"
#include "tools/uiauto/UiAuto.h"

TEST(DriverPipe, ARunningDriversPipeCannotBeSquattedOrTaken) {
    const std::wstring name = lmbench::UniqueServerName(L"lmrel-squat");
    const std::wstring caption = L"squat-" + std::to_wstring(::GetCurrentProcessId());
    const std::wstring driver = lmbench::ProgramFolder() + L"lmdrive.exe";
    // The tape check waits for the user, so lmdrive holds its pipe meanwhile.
    const std::wstring line = L"\"" + driver + L"\" -q --json NUL --server " + name +
                              L" --timeout 30000 \"tapecheck title=" + caption + L"\"";
    ChildProcess run = StartWithCommandLine(driver, line);
    ASSERT_TRUE(run.process);
    const HWND dialog = uiauto::WaitForWindow(caption, 15000);
    ASSERT_NE(dialog, nullptr) << "the monitor's dialog did not come up";

    const std::wstring pipe = lmlink::PipeNameFor(name);
    struct Attempt {
        const char* what;
        DWORD openMode;
        DWORD instances;
    } attempts[] = {
        {"first instance of the name", PIPE_ACCESS_DUPLEX | FILE_FLAG_FIRST_PIPE_INSTANCE, 1},
        {"another instance", PIPE_ACCESS_DUPLEX, 1},
        {"another instance, unlimited", PIPE_ACCESS_DUPLEX, PIPE_UNLIMITED_INSTANCES},
    };
    for (const Attempt& a : attempts) {
        SCOPED_TRACE(a.what);
        CHandle squatter(::CreateNamedPipeW(pipe.c_str(), a.openMode, PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE,
                                            a.instances, 4096, 4096, 0, nullptr));
        const DWORD error = ::GetLastError();
        EXPECT_FALSE(squatter) << "a second server got the name";
        EXPECT_TRUE(error == ERROR_ACCESS_DENIED || error == ERROR_PIPE_BUSY) << "error " << error;
    }
    {
        // The one instance is the monitor's: nobody else can connect.
        CHandle client(
            ::CreateFileW(pipe.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        const DWORD error = ::GetLastError();
        EXPECT_FALSE(client) << "a second client got in";
        EXPECT_EQ(error, static_cast<DWORD>(ERROR_PIPE_BUSY));
    }

    ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    EXPECT_EQ(WaitExit(run, 30000), 0) << "lmdrive did not finish cleanly";
}
