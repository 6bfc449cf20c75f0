// Helpers of the golden-image test: running lmdrive in a folder of its own,
// and keeping what a failed comparison saw.
#pragma once
#include <windows.h>

#include <string>

#include "tools/uiauto/UiAuto.h"

namespace golden {

// The source tree as this program sees it (forward slashes).
std::wstring SourcePath(const std::wstring& relative);

// Runs lmdrive.exe (beside this program) with `arguments`, its current folder
// `dir`, so the pictures a script saves land there. Its exit status, or -1
// when it did not end within timeoutMs (it is then ended), -2 when it could
// not be started.
int RunLmdrive(const std::wstring& dir, const std::wstring& arguments, DWORD timeoutMs);

// Writes UTF-16 text as a UTF-8 file; false on failure.
bool WriteUtf8(const std::wstring& path, const std::wstring& text);

// Keeps a picture that did not match under golden-actual\ beside this
// program, with a mask that shows the differing pixels in red over a faded
// copy. Returns the folder.
std::wstring KeepMismatch(const std::wstring& name, const uiauto::Image& actual, const uiauto::Image& expected,
                          int channelTolerance);

// Deletes the files of a folder made by MakeTempDir, then the folder.
void RemoveFolder(const std::wstring& dir);

}  // namespace golden
