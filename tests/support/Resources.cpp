/*
 * Puts a chosen module behind AfxGetResourceHandle and puts the previous one back on destruction,
 * so nested scopes must end in reverse order; also loads modules as data and reads an icon's
 * colour bits.
 */
#include "tests/support/Resources.h"

#include <string>

#include "framework/ResourceModule.h"
#include "tests/support/Process.h"

ResourceScope::ResourceScope(HINSTANCE module) : m_previous(AfxGetResourceHandle()) {
    AfxSetResourceHandle(module ? module : ::GetModuleHandleW(nullptr));
}

ResourceScope::~ResourceScope() { AfxSetResourceHandle(m_previous); }

ResourceFile::ResourceFile(const std::wstring& name) {
    const std::wstring path = ModuleDir() + name;
    // Loaded as data, the module runs none of its code.
    m_module = ::LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
}

ResourceFile::~ResourceFile() {
    if (m_module) ::FreeLibrary(m_module);
}

std::vector<uint8_t> PixelsOf(HICON icon) {
    ICONINFO info{};
    if (!icon || !::GetIconInfo(icon, &info)) return {};
    std::vector<uint8_t> bits;
    BITMAP bm{};
    if (info.hbmColor && ::GetObjectW(info.hbmColor, sizeof bm, &bm)) {
        bits.resize(static_cast<size_t>(bm.bmWidthBytes) * static_cast<size_t>(bm.bmHeight));
        ::GetBitmapBits(info.hbmColor, static_cast<LONG>(bits.size()), bits.data());
    }
    // GetIconInfo hands out copies of both bitmaps, which the caller must delete.
    if (info.hbmColor) ::DeleteObject(info.hbmColor);
    if (info.hbmMask) ::DeleteObject(info.hbmMask);
    return bits;
}
