#include "tests/support/Resources.h"

#include <string>

#include "framework/ResourceModule.h"
#include "tests/support/Process.h"

ResourceScope::ResourceScope(HINSTANCE module) : m_previous(AfxGetResourceHandle()) {
    AfxSetResourceHandle(module ? module : ::GetModuleHandleW(nullptr));
}

ResourceScope::~ResourceScope() { AfxSetResourceHandle(m_previous); }

MonitorResources::MonitorResources() {
    const std::wstring exe = ModuleDir() + L"LabelMonitor.exe";
    m_module = ::LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
}

MonitorResources::~MonitorResources() {
    if (m_module) ::FreeLibrary(m_module);
}
