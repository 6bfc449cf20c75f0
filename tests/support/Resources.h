// The resource module for in-process tests: switched for one scope; a module
// beside the test loaded as data (the monitor, its English pack); the pixels
// of an icon.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

// Makes `module` the resource module for one scope, then restores the one
// before (null: the test program itself, which has no dialog templates).
class ResourceScope {
public:
    explicit ResourceScope(HINSTANCE module);
    ~ResourceScope();
    ResourceScope(const ResourceScope&) = delete;
    ResourceScope& operator=(const ResourceScope&) = delete;

private:
    HINSTANCE m_previous;
};

// A module beside the test program, loaded for its resources only and freed
// once; Get() is null when it could not be loaded.
class ResourceFile {
public:
    explicit ResourceFile(const std::wstring& name);
    ~ResourceFile();
    ResourceFile(const ResourceFile&) = delete;
    ResourceFile& operator=(const ResourceFile&) = delete;
    HINSTANCE Get() const { return m_module; }

private:
    HINSTANCE m_module = nullptr;
};

// LabelMonitor.exe beside the test program, loaded for its resources only.
class MonitorResources : public ResourceFile {
public:
    MonitorResources() : ResourceFile(L"LabelMonitor.exe") {}
};

// The colour pixels of an icon (icons loaded twice are distinct handles with
// the same picture); empty when there is no icon.
std::vector<uint8_t> PixelsOf(HICON icon);
