// The link's trace, for finding where a request went when an answer is
// missing: with LM_LINK_TRACE naming a folder, every connection of the
// process appends one line per step of each request to
// <folder>\<process id>.log. Off, and nothing opened, when it is unset.
//
// How it works: Start() opens the file once per connection, for appending
// only. Each line goes out whole in one WriteFile, one writer at a time in
// the process, whether the reader, a sender or the window's thread writes
// it. A line is
//   <ms since boot> t<thread id> <step> id=<frame id> ok=<0|1>[ error=<n>]
// with the steps open, read, drop, post, send (once SendMessageW has
// returned), respond, release and lost.
// A line that cannot be written is left out; the trace never holds the link up.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "framework/Handle.h"

class LinkTrace {
public:
    // Reads LM_LINK_TRACE and, when it names a folder, opens the file and
    // writes the connection's first line.
    void Start(std::wstring_view serverName, std::string_view delivery);
    // One step of request `id`; `error` is written when the step failed.
    void Step(std::string_view step, uint32_t id, bool ok, DWORD error = 0) const;

private:
    void Write(std::string line) const;
    CHandle file_;
};
