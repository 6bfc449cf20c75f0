// Helpers of the framework tests: the tests' language resource library. The
// modal runner, the polls and the resource module scope are the shared ones
// (tests/support).
#pragma once
#include <windows.h>

namespace fwtest {

// The tests' language resource library, loaded as a resource library beside
// the test executable; freed when the object goes.
class TestLanguageLibrary {
public:
    TestLanguageLibrary();
    ~TestLanguageLibrary();
    TestLanguageLibrary(const TestLanguageLibrary&) = delete;
    TestLanguageLibrary& operator=(const TestLanguageLibrary&) = delete;
    HINSTANCE Get() const { return m_module; }

private:
    HINSTANCE m_module = nullptr;
};

}  // namespace fwtest
