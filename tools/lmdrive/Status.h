// lmdrive's exit statuses and the error that carries one up to wmain.
#pragma once
#include <string>

enum ExitStatus : int {
    kExitOk = 0,           // everything answered and released; the monitor ended with 0
    kExitInternal = 1,     // lmdrive itself failed (out of memory, output not writable)
    kExitUsage = 2,        // bad option or request line; nothing was started or sent
    kExitSetup = 3,        // the pipe could not be created or the monitor not started
    kExitConnect = 4,      // the monitor did not connect in time, or another process did
    kExitTimeout = 5,      // no answer within the time-out
    kExitMonitorGone = 6,  // the monitor ended or dropped the link with requests outstanding
    kExitProtocol = 7,     // missing, duplicate or out-of-order answers or releases; bad or FAULT frames
    kExitNoEnd = 8,        // the monitor did not end in time at the end; lmdrive ended it
    kExitMonitorCode = 9,  // the monitor ended with a non-zero exit code
    kExitExpect = 10,      // a check did not hold: expect, expect-topmost, expect-gone, text expect=
    kExitUi = 11,          // a UI action could not be done: no such window or control, input refused
};

// Raised where lmdrive cannot go on; wmain prints the message and exits with
// the status.
struct Failure {
    int status;
    std::wstring message;
};
