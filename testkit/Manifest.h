// The kit's list of tests (tests.txt, written from the build's CTest list by
// make-manifest.py): one test per line, tab-separated:
//   name, time-out in seconds, 1 when it holds the desktop, environment
//   (NAME=value;...), skip reason (empty: it runs), program (relative to
//   bin\), then its arguments.
#pragma once
#include <string>
#include <utility>
#include <vector>

struct KitTest {
    std::wstring name;
    unsigned timeoutSeconds = 300;
    bool desktop = false;
    std::vector<std::pair<std::wstring, std::wstring>> environment;
    std::wstring skipReason;
    std::wstring program;
    std::vector<std::wstring> arguments;
};

// The tests of the manifest at `path`; empty and `error` set when it cannot be read.
std::vector<KitTest> ReadManifest(const std::wstring& path, std::wstring& error);
