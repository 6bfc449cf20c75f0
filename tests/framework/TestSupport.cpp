#include "TestSupport.h"

#include <string>

namespace fwtest {

TestLanguageLibrary::TestLanguageLibrary() {
    wchar_t exe[MAX_PATH * 2] = {};
    const DWORD n = ::GetModuleFileNameW(nullptr, exe, MAX_PATH * 2);
    if (n == 0 || n >= MAX_PATH * 2) return;
    std::wstring path(exe, n);
    path.resize(path.find_last_of(L"\\/") + 1);
    path += L"lmfwtestlang.dll";
    m_module = ::LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
}

TestLanguageLibrary::~TestLanguageLibrary() {
    if (m_module) ::FreeLibrary(m_module);
}

}  // namespace fwtest
