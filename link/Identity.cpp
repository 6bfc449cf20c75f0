#include "link/Identity.h"

#include <wtsapi32.h>

#include "mainwnd/MainWnd.h"

namespace {
// The terminal services library is loaded when a name is first asked for,
// not at start: the first answer does not need it. Where it cannot be loaded
// the session has no name (the account name stands in) and there is nothing
// to free.
BOOL WINAPI NoSessionInformation(HANDLE, DWORD, WTS_INFO_CLASS, LPWSTR*, DWORD*) { return FALSE; }
void WINAPI NothingToFree(PVOID) {}

struct SessionCalls {
    decltype(&::WTSQuerySessionInformationW) query = &NoSessionInformation;
    decltype(&::WTSFreeMemory) free = &NothingToFree;
};

const SessionCalls& Session() {
    static const SessionCalls calls = [] {
        SessionCalls found;
        const HMODULE wts = ::LoadLibraryExW(L"wtsapi32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        const auto query = wts ? ::GetProcAddress(wts, "WTSQuerySessionInformationW") : nullptr;
        const auto free = wts ? ::GetProcAddress(wts, "WTSFreeMemory") : nullptr;
        if (query && free) {
            found.query = reinterpret_cast<decltype(found.query)>(reinterpret_cast<void*>(query));
            found.free = reinterpret_cast<decltype(found.free)>(reinterpret_cast<void*>(free));
        }
        return found;
    }();
    return calls;
}

BOOL QuerySessionUserName(LPWSTR* text, DWORD* bytes) {
    return Session().query(WTS_CURRENT_SERVER_HANDLE, WTS_CURRENT_SESSION, WTSUserName, text, bytes);
}
void FreeSessionMemory(PVOID memory) { Session().free(memory); }

const IdentityQueries kPlatform = {
    &::GetComputerNameW,
    &QuerySessionUserName,
    &FreeSessionMemory,
    &::GetUserNameW,
};
const IdentityQueries* g_queries = &kPlatform;
}  // namespace

const IdentityQueries& PlatformIdentityQueries() { return kPlatform; }

void SetIdentityQueries(const IdentityQueries* queries) { g_queries = queries ? queries : &kPlatform; }

BOOL GetSessionUserName(LPWSTR buffer, DWORD capacity) {
    if (buffer == nullptr || capacity == 0) return FALSE;
    BOOL result = TRUE;
    buffer[0] = L'\0';

    LPWSTR text = nullptr;
    DWORD bytes = 0;
    const BOOL ok = g_queries->querySessionUserName(&text, &bytes);
    if (ok && text != nullptr) {
        // A session name that does not fit with its terminator is not cut: a
        // shortened name would name another user. The field stays empty and
        // the account name is used instead.
        const size_t length = ::lstrlenW(text);
        if (length < capacity) ::lstrcpynW(buffer, text, static_cast<int>(capacity));
    }
    if (text != nullptr) g_queries->freeMemory(text);

    if (buffer[0] == L'\0') {
        DWORD size = capacity;
        result = g_queries->getUserName(buffer, &size);
        if (!result) buffer[0] = L'\0';
    }
    return result;
}

BOOL GetComputerNameInto(LPWSTR buffer, DWORD capacity) {
    DWORD size = capacity;
    return g_queries->getComputerName(buffer, &size);
}

int CMainWnd::DoGetUserRequest(LMRESPONSE& resp) {
    resp.user.szComputerName[0] = L'\0';
    resp.user.szUserName[0] = L'\0';
    int handled = GetComputerNameInto(resp.user.szComputerName, LM_TEXT_SLOT) ? 1 : 0;
    if (handled) handled = GetSessionUserName(resp.user.szUserName, LM_TEXT_SLOT) ? 1 : 0;
    return handled;
}
