// What the keyboard and screen-reader tests share: the desktop's language
// with the texts the dialogs show in it, and one row of a table run as one
// lmdrive script against a monitor of its own.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "tests/lmdrive/DriverRun.h"
#include "tests/support/TestWindow.h"
#include "tools/common/Text.h"

namespace accesstest {

// The texts of the desktop's language: Japanese, or English when the bench is
// an English desktop (the monitor then takes the English pack beside it).
struct Language {
    bool english;
    std::wstring setLabel, loadedLabel;  // the tape-width check's row labels
    std::wstring box;                    // the box's name (its text without the '&')
    std::wstring printing;               // control 2011
    std::wstring count3, count4;         // control 2012 for 3 and 4 sheets
    std::wstring resume, cancel;         // the reprint question's buttons (names)
    std::wstring page3;                  // control 2013 for page 3
};

inline const Language& Desktop() {
    static const Language ja{false,     L"テープ幅設定値  ：",  L"装着テープ幅     ：", L"このメッセージを表示しない。",
                             L"印刷中", L"印刷枚数(   3)枚",    L"印刷枚数(   4)枚",    L"印刷再開",
                             L"ｷｬﾝｾﾙ",  L"   3ページ目から再開"};
    static const Language en{
        true,           L"Tape width setting:",  L"Loaded tape:",  L"Do not show this message again.",
        L"Printing...", L"Printed:    3",        L"Printed:    4", L"Resume",
        L"Cancel",      L"Resume from page    3"};
    return PRIMARYLANGID(::GetUserDefaultUILanguage()) == LANG_ENGLISH ? en : ja;
}

// One row: what it shows and its script; %C stands for the row's caption
// (quoted), which is new for every row.
struct Row {
    std::string what;
    std::vector<std::wstring> lines;
};

// Runs the row with `exit` at the end; every check and answer must hold
// (lmdrive's exit status 0). Its messages name the check that did not.
inline void RunRow(const Row& row, const wchar_t* captionStem) {
    SCOPED_TRACE(row.what);
    const std::wstring caption = L"\"" + UniqueCaption(captionStem) + L"\"";
    std::vector<std::wstring> lines;
    for (std::wstring line : row.lines) {
        for (size_t at = line.find(L"%C"); at != std::wstring::npos; at = line.find(L"%C", at + caption.size()))
            line.replace(at, 2, caption);
        lines.push_back(line);
    }
    lines.push_back(L"exit");
    const drivertest::DriveResult run = drivertest::Drive(lines);
    std::string script;
    for (const std::wstring& line : lines) script += "  " + ToUtf8(line) + "\n";
    EXPECT_EQ(run.process.exitCode, 0u) << row.what << "\n" << script << run.process.out << run.process.err;
}

// "TEXT" in double quotes for a script line.
inline std::wstring Q(const std::wstring& text) { return L"\"" + text + L"\""; }

}  // namespace accesstest
