#include "bench/host/ProcessStats.h"

#include <psapi.h>
#include <tlhelp32.h>

#include <vector>

#include "framework/Handle.h"

namespace lmbench {

namespace {

// SystemExtendedHandleInformation (64): one entry per open handle in the system.
struct HandleEntry {
    PVOID object;
    ULONG_PTR processId;
    ULONG_PTR handleValue;
    ULONG grantedAccess;
    USHORT creatorBackTraceIndex;
    USHORT objectTypeIndex;
    ULONG handleAttributes;
    ULONG reserved;
};
struct HandleTable {
    ULONG_PTR count;
    ULONG_PTR reserved;
    HandleEntry entries[1];
};
constexpr ULONG kSystemExtendedHandleInformation = 64;
constexpr LONG kStatusInfoLengthMismatch = static_cast<LONG>(0xC0000004);

using QuerySystemInformationFn = LONG(WINAPI*)(ULONG, PVOID, ULONG, PULONG);

bool CountHandlesInSystemTable(DWORD pid, DWORD& count) {
    const auto query = reinterpret_cast<QuerySystemInformationFn>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation")));
    if (!query) return false;
    std::vector<uint8_t> buffer(size_t{256} * 1024);
    for (int attempt = 0; attempt < 8; ++attempt) {
        ULONG needed = 0;
        const LONG status =
            query(kSystemExtendedHandleInformation, buffer.data(), static_cast<ULONG>(buffer.size()), &needed);
        if (status == kStatusInfoLengthMismatch) {
            buffer.resize(buffer.size() * 2 + needed);
            continue;
        }
        if (status < 0) return false;
        const auto* table = reinterpret_cast<const HandleTable*>(buffer.data());
        count = 0;
        for (ULONG_PTR i = 0; i < table->count; ++i) {
            if (table->entries[i].processId == pid) ++count;
        }
        return true;
    }
    return false;
}

DWORD CountWindows(DWORD pid) {
    struct Count {
        DWORD pid;
        DWORD windows;
    } count{pid, 0};
    ::EnumWindows(
        [](HWND top, LPARAM param) -> BOOL {
            auto* c = reinterpret_cast<Count*>(param);
            DWORD owner = 0;
            ::GetWindowThreadProcessId(top, &owner);
            if (owner != c->pid) return TRUE;
            ++c->windows;
            ::EnumChildWindows(
                top,
                [](HWND, LPARAM p) -> BOOL {
                    ++reinterpret_cast<Count*>(p)->windows;
                    return TRUE;
                },
                param);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&count));
    return count.windows;
}

}  // namespace

ProcessStats ReadProcessStats(DWORD pid) {
    ProcessStats stats;
    const CHandle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_VM_READ, FALSE, pid));
    if (!process) return stats;

    PROCESS_MEMORY_COUNTERS_EX memory{};
    memory.cb = sizeof memory;
    const bool haveMemory = ::GetProcessMemoryInfo(process.Get(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory),
                                                   sizeof memory) != FALSE;
    if (haveMemory && memory.PrivateUsage != 0) {
        stats.privateBytes = memory.PrivateUsage;
        stats.privateSource = "PrivateUsage";
    } else if (haveMemory && memory.PagefileUsage != 0) {
        stats.privateBytes = memory.PagefileUsage;
        stats.privateSource = "PagefileUsage";
    }

    DWORD handles = 0;
    if (::GetProcessHandleCount(process.Get(), &handles) && handles != 0) {
        stats.handles = handles;
        stats.handleSource = "GetProcessHandleCount";
    } else if (CountHandlesInSystemTable(pid, handles)) {
        stats.handles = handles;
        stats.handleSource = "system handle table";
    }
    stats.threads = CountThreads(pid);
    stats.gdiObjects = ::GetGuiResources(process.Get(), GR_GDIOBJECTS);
    stats.userObjects = ::GetGuiResources(process.Get(), GR_USEROBJECTS);
    stats.windows = CountWindows(pid);
    stats.ok = stats.privateBytes != 0 && stats.handles != 0;
    return stats;
}

DWORD CountThreads(DWORD pid) {
    const CHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
    if (!snapshot) return 0;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    DWORD count = 0;
    for (BOOL more = ::Thread32First(snapshot.Get(), &entry); more; more = ::Thread32Next(snapshot.Get(), &entry)) {
        if (entry.th32OwnerProcessID == pid) ++count;
    }
    return count;
}

bool WaitThreadsAtMost(DWORD pid, DWORD threads, DWORD timeoutMs) {
    const ULONGLONG deadline = ::GetTickCount64() + timeoutMs;
    for (;;) {
        const DWORD now = CountThreads(pid);
        if (now != 0 && now <= threads) return true;
        if (::GetTickCount64() >= deadline) return false;
        ::Sleep(50);
    }
}

}  // namespace lmbench
