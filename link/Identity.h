// The computer name and the name of the user at the console, and the request
// that reports them (CMainWnd::DoGetUserRequest, in Identity.cpp). The check
// dialogs' answer carries the same names when their box was ticked.
#pragma once
#include <windows.h>

// The platform queries behind the names; tests replace them to reach the
// fall-back paths.
struct IdentityQueries {
    BOOL (*getComputerName)(LPWSTR buffer, LPDWORD size);
    // The session's user name: a string the platform allocates, released with freeMemory.
    BOOL (*querySessionUserName)(LPWSTR* text, DWORD* bytes);
    void (*freeMemory)(PVOID memory);
    BOOL (*getUserName)(LPWSTR buffer, LPDWORD size);
};
const IdentityQueries& PlatformIdentityQueries();
// Replaces the queries (null restores the platform's).
void SetIdentityQueries(const IdentityQueries* queries);

// Writes the user of this session into buffer (capacity units, terminator
// included); falls back to the account name of the process when the session
// yields none. Non-zero on success.
BOOL GetSessionUserName(LPWSTR buffer, DWORD capacity);
// Writes the computer name into buffer (capacity units, terminator included).
BOOL GetComputerNameInto(LPWSTR buffer, DWORD capacity);
