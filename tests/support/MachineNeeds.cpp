#include "tests/support/MachineNeeds.h"

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/support/Process.h"

namespace {

bool UnderWine() {
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll && ::GetProcAddress(ntdll, "wine_get_version");
}

// The bench's font substitutes (scripts/bench-registry.txt): the dialog font
// is drawn with IPA P Gothic.
bool BenchFonts() {
    wchar_t value[64] = {};
    DWORD size = sizeof value;
    return ::RegGetValueW(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows NT\\CurrentVersion\\FontSubstitutes",
                          L"MS Shell Dlg", RRF_RT_REG_SZ, nullptr, value, &size) == ERROR_SUCCESS &&
           std::wstring(value) == L"IPAPGothic";
}

bool SameFile(const std::wstring& a, const std::wstring& b) {
    std::ifstream first(std::filesystem::path(a), std::ios::binary), second(std::filesystem::path(b), std::ios::binary);
    if (!first || !second) return false;
    return std::string(std::istreambuf_iterator<char>(first), {}) ==
           std::string(std::istreambuf_iterator<char>(second), {});
}

std::wstring SystemViewerPath() {
    wchar_t system[MAX_PATH] = {};
    if (::GetSystemDirectoryW(system, MAX_PATH) == 0) return L"";
    return std::wstring(system) + L"\\ZemBmpViewer.exe";
}

}  // namespace

std::string MissingOnThisMachine(MachineNeed need) {
    const bool bench = UnderWine() && BenchFonts();
    switch (need) {
    case MachineNeed::BenchFonts:
        return bench ? "" : "needs the Wine bench's fonts (IPA fonts for the dialog font), which its pictures show";
    case MachineNeed::StandInViewer:
        if (bench) return "";
        if (::GetFileAttributesW(SystemViewerPath().c_str()) == INVALID_FILE_ATTRIBUTES)
            return "needs the stand-in viewer in the system directory: the test kit puts it there when it runs "
                   "elevated and no viewer is installed";
        if (!SameFile(SystemViewerPath(), ModuleDir() + L"ZemBmpViewer.exe"))
            return "the system directory holds a viewer that is not this build's stand-in: it is left as it is";
        return "";
    }
    return "unknown need";
}
