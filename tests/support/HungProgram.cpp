#include "tests/support/HungProgram.h"

#include "tests/support/StallablePump.h"
#include "tools/uiauto/UiAuto.h"

namespace {
constexpr DWORD kUpMs = 10000;

struct FindData {
    DWORD pid;
    HWND found;
};
}  // namespace

HungProgram::HungProgram()
    : m_name(L"lm-hung-" + std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(::GetTickCount64())) {
    m_ready.Reset(::CreateEventW(nullptr, TRUE, FALSE, (m_name + L".ready").c_str()));
    m_stall.Reset(::CreateEventW(nullptr, TRUE, FALSE, (m_name + L".stall").c_str()));
    m_release.Reset(::CreateEventW(nullptr, TRUE, FALSE, (m_name + L".release").c_str()));
    if (!m_ready || !m_stall || !m_release) return;
    m_child = StartWithCommandLine(ModuleDir() + L"lm_hung_program.exe", m_name);
    if (!m_child.process) return;
    const HANDLE waits[] = {m_ready.Get(), m_child.process.Get()};
    if (::WaitForMultipleObjects(2, waits, FALSE, kUpMs) != WAIT_OBJECT_0) return;
    FindData data{m_child.pid, nullptr};
    ::EnumWindows(
        [](HWND hWnd, LPARAM p) {
            auto* d = reinterpret_cast<FindData*>(p);
            DWORD pid = 0;
            ::GetWindowThreadProcessId(hWnd, &pid);
            if (pid != d->pid || !::IsWindowVisible(hWnd)) return TRUE;
            d->found = hWnd;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&data));
    m_hWnd = data.found;
}

HungProgram::~HungProgram() {
    Release();
    if (m_hWnd) ::PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
    if (m_child.process) WaitExit(m_child, kUpMs);
}

bool HungProgram::Stall() { return StallPump(m_hWnd, m_stall.Get(), m_release.Get()); }

bool HungProgram::StallInFront() { return m_hWnd != nullptr && uiauto::BringToForeground(m_hWnd) && Stall(); }

void HungProgram::Release() {
    if (m_release) ::SetEvent(m_release.Get());
}

void HungProgramInFront::SetUp() {
    MonitorSession::SetUp();
    if (HasFatalFailure()) return;
    hung.emplace();
    ASSERT_NE(hung->Window(), nullptr);
    ASSERT_TRUE(hung->StallInFront());
}

void HungProgramInFront::TearDown() {
    hung.reset();
    MonitorSession::TearDown();
}
