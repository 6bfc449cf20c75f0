// The manifests of the programs that draw or read windows: the monitor, the
// stand-in viewer and lmdrive declare per-monitor DPI awareness (v2, with the
// forms older Windows reads), and the monitor runs at the invoker's level.
// Read from the built files. Wine takes every program as per-monitor aware
// whatever its manifest says, so only Windows shows the declaration at work
// (docs/windows.md).
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "tests/support/Process.h"

namespace {

// The manifest resource (RT_MANIFEST 1) of a program beside the test.
std::string ManifestOf(const std::wstring& program) {
    const HMODULE module = ::LoadLibraryExW((ModuleDir() + program).c_str(), nullptr,
                                            LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!module) return {};
    std::string text;
    HRSRC info = ::FindResourceW(module, MAKEINTRESOURCEW(1), RT_MANIFEST);
    HGLOBAL loaded = info ? ::LoadResource(module, info) : nullptr;
    if (const auto* data = loaded ? static_cast<const char*>(::LockResource(loaded)) : nullptr)
        text.assign(data, ::SizeofResource(module, info));
    ::FreeLibrary(module);
    return text;
}

// The text between <windowsSettings> and its end inside the asm.v3 application element.
std::string WindowsSettings(const std::string& manifest) {
    const size_t application = manifest.find("<application xmlns=\"urn:schemas-microsoft-com:asm.v3\">");
    const size_t begin = manifest.find("<windowsSettings>", application);
    const size_t end = manifest.find("</windowsSettings>", begin);
    if (application == std::string::npos || begin == std::string::npos || end == std::string::npos) return {};
    return manifest.substr(begin, end - begin);
}

}  // namespace

TEST(Manifests, DeclarePerMonitorV2AwarenessWithTheOlderForms) {
    for (const wchar_t* program : {L"LabelMonitor.exe", L"ZemBmpViewer.exe", L"lmdrive.exe"}) {
        SCOPED_TRACE(std::string(program, program + std::char_traits<wchar_t>::length(program)));
        const std::string manifest = ManifestOf(program);
        ASSERT_FALSE(manifest.empty());
        const std::string settings = WindowsSettings(manifest);
        // Windows 10 1607 and later read dpiAwareness, its first form they know
        // (PerMonitorV2 from 1703); Windows 8.1 reads dpiAware "true/pm" (per
        // monitor), Windows Vista and 7 read it as "true" (system aware).
        EXPECT_NE(settings.find("<dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">"
                                "PerMonitorV2, PerMonitor</dpiAwareness>"),
                  std::string::npos)
            << settings;
        EXPECT_NE(settings.find("<dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\">"
                                "true/pm</dpiAware>"),
                  std::string::npos)
            << settings;
        EXPECT_NE(manifest.find("<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>"),
                  std::string::npos);
    }
}
