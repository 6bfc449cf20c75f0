// Private bytes, handle count and window-system objects of another process,
// read from outside.
//
// Private bytes: PrivateUsage of GetProcessMemoryInfo; where the system
// leaves that 0 (Wine 8 does), PagefileUsage, which Wine fills with the
// process's touched private memory and Windows with its commit charge (the
// same figure as PrivateUsage there). Handles: GetProcessHandleCount; where
// that yields 0 (Wine 8 does), the process's entries in the system's handle
// table. `privateSource` and `handleSource` say which was used. GDI and USER
// objects: GetGuiResources (Wine 8 answers 0 for both); the process's windows,
// top-level and child, are counted by enumeration in any case. Threads that
// are still ending hold memory of their own (stacks, window-system state), so
// readings are best taken once the thread count is back to its idle value.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace lmbench {

struct ProcessStats {
    bool ok = false;
    size_t privateBytes = 0;
    const char* privateSource = "";
    DWORD handles = 0;
    const char* handleSource = "";
    DWORD threads = 0;      // from a system snapshot; 0 when it cannot be taken
    DWORD gdiObjects = 0;   // GetGuiResources; 0 where the system does not count them
    DWORD userObjects = 0;  // the same
    DWORD windows = 0;      // top-level windows of the process and their children
};

// Opens the process by id with PROCESS_QUERY_LIMITED_INFORMATION |
// PROCESS_VM_READ and reads both figures; ok is false when either is missing.
ProcessStats ReadProcessStats(DWORD pid);

// The number of threads of process pid (a system snapshot); 0 on failure.
DWORD CountThreads(DWORD pid);
// Waits until process pid runs at most `threads` threads: its dialog threads
// have ended and taken their memory with them. False after timeoutMs.
bool WaitThreadsAtMost(DWORD pid, DWORD threads, DWORD timeoutMs);

}  // namespace lmbench
