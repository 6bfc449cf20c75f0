// The resource module for in-process tests: switched for one scope, and the
// monitor's own resources (LabelMonitor.exe beside the test, loaded as data).
#pragma once
#include <windows.h>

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

// LabelMonitor.exe beside the test program, loaded for its resources only;
// Get() is null when it could not be loaded.
class MonitorResources {
public:
    MonitorResources();
    ~MonitorResources();
    MonitorResources(const MonitorResources&) = delete;
    MonitorResources& operator=(const MonitorResources&) = delete;
    HINSTANCE Get() const { return m_module; }

private:
    HINSTANCE m_module = nullptr;
};
