// Which window may announce itself as the viewer's: the one of the viewer the
// monitor started, or of a copy of the same program that it handed its work
// to (a launcher); never a window of another program, even one that carries
// the viewer's file name.
#include <cstdio>
#include <functional>
#include <memory>

#include "tests/viewer/ViewerFixture.h"

namespace {
constexpr UINT kCommand = WM_APP + 2;
constexpr UINT kNotify = WM_APP + 4;
constexpr UINT kAttach = WM_APP + 1;

bool EndsWith(const std::wstring& s, const std::wstring& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Sends WM_VIEWER_ATTACH for the window, as its owner would; true when the
// monitor has handled it (held commands are delivered inside that).
bool AnnounceTo(HWND monitor, HWND window) {
    DWORD_PTR result = 0;
    return ::SendMessageTimeoutW(monitor, kAttach, reinterpret_cast<WPARAM>(window), 0, SMTO_NORMAL, 30000, &result) !=
           0;
}
}  // namespace

// The viewer program hands its work to a copy of itself and ends at once.
// The copy's announcement is taken: the held command and later ones reach
// it, and the status and closed queries follow the copy, not the launcher.
TEST_F(ViewerTest, ACopyStartedByTheViewerTakesItsPlace) {
    env.Set(L"Launcher", L"1");
    env.Set(L"AnnounceDelayMs", L"1500");
    env.Set(L"ClosedOnExit", L"0");
    StartMonitor();
    ASSERT_EQ(Open(L"").handled, 1) << DescribeStandInStart();
    EXPECT_EQ(Await(SendValues(1, -1)).handled, 1);
    EXPECT_TRUE(log().ReadKind(L"announce").empty()) << "the viewer announced too early for this test";

    // The launcher started the copy and ended; the copy runs.
    ASSERT_TRUE(log().WaitForCount(L"start", 2, 10000));
    const auto starts = log().ReadKind(L"start");
    const auto launches = log().ReadKind(L"launch");
    ASSERT_EQ(launches.size(), 1u);
    const DWORD launcher = static_cast<DWORD>(starts[0].Number(L"pid"));
    const DWORD copy = static_cast<DWORD>(starts[1].Number(L"pid"));
    EXPECT_FALSE(EndsWith(starts[0].cmdline, L" /STANDINCOPY")) << starts[0].cmdline;
    EXPECT_TRUE(EndsWith(starts[1].cmdline, L" /STANDINCOPY")) << starts[1].cmdline;
    EXPECT_EQ(static_cast<DWORD>(launches[0].Number(L"pid")), copy);
    ASSERT_NE(launcher, copy);
    ASSERT_TRUE(WaitProcessGone(launcher, 10000));

    // The copy announces itself and receives the held command.
    ASSERT_TRUE(log().WaitForCount(L"announced", 1, 10000));
    ASSERT_TRUE(log().WaitForCount(L"recv", 1, 10000)) << "the copy's announcement was not taken";
    EXPECT_EQ(log().ReadKind(L"recv")[0].Number(L"wparam"), 1);
    // Later commands go straight to it: logged before the answer came back.
    EXPECT_EQ(Await(SendValues(2, -2)).handled, 1);
    const auto recv = log().ReadKind(L"recv");
    ASSERT_EQ(recv.size(), 2u);
    EXPECT_EQ(recv[1].Number(L"wparam"), 2);

    // The launcher has gone, the viewer runs.
    Reply status = Code(LMCMD_VIEWER_STATUS);
    EXPECT_EQ(status.handled, 1);
    EXPECT_EQ(status.value, 0);
    EXPECT_EQ(Code(LMCMD_VIEWER_CLOSED).value, 0);

    // Now the viewer goes, without a word: announced, no status, gone.
    EndStandIn(copy);
    ASSERT_TRUE(WaitProcessGone(copy, 5000));
    EXPECT_EQ(Code(LMCMD_VIEWER_STATUS).handled, 0);
    EXPECT_EQ(Code(LMCMD_VIEWER_CLOSED).value, 1);
}

namespace {
// A window of the test program that records the viewer messages it gets.
class ForeignWindow {
public:
    ForeignWindow() {
        WNDCLASSW wc{};
        wc.lpfnWndProc = &Proc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = L"ViewerTestForeign";
        ::RegisterClassW(&wc);
        m_hWnd = ::CreateWindowExW(0, wc.lpszClassName, L"foreign", WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr,
                                   wc.hInstance, nullptr);
        ::SetWindowLongPtrW(m_hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~ForeignWindow() { ::DestroyWindow(m_hWnd); }
    ForeignWindow(const ForeignWindow&) = delete;
    ForeignWindow& operator=(const ForeignWindow&) = delete;
    HWND Handle() const { return m_hWnd; }
    int received = 0;

private:
    static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
        if (m == kCommand || m == kNotify) {
            if (auto* self = reinterpret_cast<ForeignWindow*>(::GetWindowLongPtrW(h, GWLP_USERDATA))) ++self->received;
            return 0;
        }
        return ::DefWindowProcW(h, m, w, l);
    }
    HWND m_hWnd = nullptr;
};

// The stand-in's own file copied to exePath and started there by the test, on
// its own settings file and log: it announces itself to the monitor at once,
// and would refuse any command (a command taken by it answers 0).
class ForeignStandIn {
public:
    ForeignStandIn(const std::wstring& exePath, const std::wstring& dir, HWND monitor)
        : m_exe(exePath), m_log(dir + L"foreign.log") {
        const std::wstring ini = dir + L"foreign.ini";
        ::DeleteFileW(m_log.Path().c_str());
        ::WritePrivateProfileStringW(L"StandIn", L"Log", m_log.Path().c_str(), ini.c_str());
        ::WritePrivateProfileStringW(L"StandIn", L"Announce", L"1", ini.c_str());
        ::WritePrivateProfileStringW(L"StandIn", L"AnnounceDelayMs", L"0", ini.c_str());
        ::WritePrivateProfileStringW(L"StandIn", L"Answers", L"-1", ini.c_str());
        ::WritePrivateProfileStringW(L"StandIn", L"Launcher", L"0", ini.c_str());
        ::WritePrivateProfileStringW(L"StandIn", L"ClosedOnExit", L"0", ini.c_str());
        m_copied = ::CopyFileW(SystemStandInPath().c_str(), m_exe.c_str(), FALSE) != FALSE;
        if (!m_copied) return;
        wchar_t handle[32];
        std::swprintf(handle, 32, L"%016llx",
                      static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(monitor) & 0xFFFFFFFFu));
        m_child = StartWithCommandLine(m_exe, L" /INI=\"" + ini + L"\" /HWND=0x" + handle);
    }
    ~ForeignStandIn() {
        if (m_child.process) {
            ::TerminateProcess(m_child.process.Get(), 99);
            ::WaitForSingleObject(m_child.process.Get(), 5000);
        }
        if (m_copied) ::DeleteFileW(m_exe.c_str());
    }
    ForeignStandIn(const ForeignStandIn&) = delete;
    ForeignStandIn& operator=(const ForeignStandIn&) = delete;

    // Started, and its announcement has been answered by the monitor.
    bool Announced() const {
        return m_child.process && m_log.WaitFor(
                                      [](const std::vector<StandInEvent>& events) {
                                          for (const StandInEvent& e : events)
                                              if (e.kind == L"announced") return e.fields.at(L"ok") == L"1";
                                          return false;
                                      },
                                      10000);
    }
    size_t Received() const { return m_log.ReadKind(L"recv").size(); }

private:
    std::wstring m_exe;
    StandInLog m_log;
    bool m_copied = false;
    ChildProcess m_child;
};

std::wstring SystemDir() {
    wchar_t dir[MAX_PATH] = {};
    ::GetSystemDirectoryW(dir, MAX_PATH);
    return dir;
}
}  // namespace

// Windows of other programs announce themselves while commands are held.
// Each announcement is ignored: the commands stay held (answered 1 at once;
// taken by the foreign window they would answer 0), the foreign window gets
// none, and the real viewer gets them all, in order, after its own
// announcement.
TEST_F(ViewerTest, AWindowOfAnotherProgramCannotAttach) {
    env.Set(L"Announce", L"0");
    StartMonitor();
    ASSERT_EQ(Open(L"").handled, 1) << DescribeStandInStart();
    ASSERT_TRUE(log().WaitForCount(L"window", 1, 10000));
    const HWND viewer = reinterpret_cast<HWND>(log().ReadKind(L"window")[0].Number(L"hwnd"));

    struct Case {
        const char* name;
        // Makes a foreign window announce itself; returns how many commands
        // it has received (read after the test's commands).
        std::function<std::function<size_t()>()> announce;
    };
    std::shared_ptr<ForeignWindow> window;
    std::shared_ptr<ForeignStandIn> elsewhere, renamed;
    const Case cases[] = {
        {"a window of the test program",
         [&]() -> std::function<size_t()> {
             window = std::make_shared<ForeignWindow>();
             if (!window->Handle() || !AnnounceTo(monitor, window->Handle())) return nullptr;
             return [&] { return static_cast<size_t>(window->received); };
         }},
        {"the viewer's file in another folder",
         [&]() -> std::function<size_t()> {
             elsewhere = std::make_shared<ForeignStandIn>(dir() + L"ZemBmpViewer.exe", dir(), monitor);
             if (!elsewhere->Announced()) return nullptr;
             return [&] { return elsewhere->Received(); };
         }},
        {"the viewer's file under another name beside it",
         [&]() -> std::function<size_t()> {
             renamed = std::make_shared<ForeignStandIn>(SystemDir() + L"\\OtherZemBmpViewer.exe", dir(), monitor);
             if (!renamed->Announced()) return nullptr;
             return [&] { return renamed->Received(); };
         }},
    };
    std::vector<std::function<size_t()>> received;
    uint32_t value = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Await(SendValues(++value, 0)).handled, 1);
        auto count = c.announce();
        ASSERT_TRUE(count) << "the foreign window could not announce itself";
        EXPECT_EQ(Await(SendValues(++value, 0)).handled, 1) << "a command went to the foreign window";
        EXPECT_EQ(count(), 0u);
        received.push_back(count);
    }
    EXPECT_TRUE(log().ReadKind(L"recv").empty());

    // The real viewer's window takes them all, in order.
    ASSERT_TRUE(AnnounceTo(monitor, viewer));
    const auto recv = log().ReadKind(L"recv");
    ASSERT_EQ(recv.size(), value);
    for (uint32_t i = 0; i < value; ++i) EXPECT_EQ(recv[i].Number(L"wparam"), i + 1);
    for (size_t i = 0; i < received.size(); ++i) EXPECT_EQ(received[i](), 0u) << cases[i].name;
}
