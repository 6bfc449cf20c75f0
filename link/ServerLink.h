// The server-link library ZEMOUSUP64.dll as this process uses it: five plain C
// functions, 64-bit handles. The maker's DLL and our stand-in export exactly these.
#pragma once
#include <windows.h>
#include <cstdint>

extern "C" {
// Opens a connection to the named server; 0 when none was opened.
uint64_t RtouInitServerW(const wchar_t* pszServerName);
// Registers hWnd to receive each request as message nMsg; exactly 1 means registered.
int32_t RtouSetWindowCallback(uint64_t hServer, HWND hWnd, uint32_t nMsg);
// Answers request hMessage with nLength bytes at pResponse (always 1036 here).
int32_t RtouResponseMessage(uint64_t hServer, uint64_t hMessage, const void* pResponse, uint32_t nLength);
// Releases request hMessage; its records are not touched afterwards.
int32_t RtouCloseMessage(uint64_t hServer, uint64_t hMessage);
// Closes the connection (never called with 0).
int32_t RtouCloseServer(uint64_t hServer);
}
