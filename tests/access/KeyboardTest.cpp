// Every dialog answered from the keyboard alone, with real keystrokes
// (SendInput through lmdrive's `key`): a table of dialogs by keys. Each row
// checks where the focus is after each key and the answer the dialog gives.
// On the English desktop the pack's access keys join the table.
#include <gtest/gtest.h>

#include "tests/access/AccessRun.h"

namespace accesstest {
namespace {

// Focus after each key, in order: "key K" then "expect-focus ID".
std::vector<std::wstring> Walk(std::initializer_list<std::pair<const wchar_t*, const wchar_t*>> steps) {
    std::vector<std::wstring> lines;
    for (const auto& [key, focus] : steps) {
        lines.push_back(std::wstring(L"key %C ") + key);
        lines.push_back(std::wstring(L"expect-focus %C ") + focus);
    }
    return lines;
}

std::vector<std::wstring> Join(std::vector<std::vector<std::wstring>> parts) {
    std::vector<std::wstring> all;
    for (auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The three check dialogs: OK (1), Cancel (2) and the box (2003).
std::vector<Row> CheckRows(const std::wstring& request, const char* name) {
    const std::wstring send = L"send " + request + L" title=%C";
    const std::string n = name;
    std::vector<Row> rows = {
        {n + ": comes up on OK; Tab goes OK, Cancel, box and wraps, Shift+Tab back; Enter answers OK",
         Join({{send, L"expect-focus %C 1"},
               Walk({{L"tab", L"2"},
                     {L"tab", L"2003"},
                     {L"tab", L"1"},
                     {L"shift+tab", L"2003"},
                     {L"shift+tab", L"2"},
                     {L"shift+tab", L"1"}}),
               {L"key %C enter", L"await", L"expect nResult=1 bNoDisplay=0"}})},
        {n + ": Space ticks and clears the box; Esc answers Cancel with the box ticked",
         Join({{send},
               Walk({{L"tab", L"2"}, {L"tab", L"2003"}}),
               {L"key %C space", L"expect-check %C 2003 1", L"key %C space", L"expect-check %C 2003 0", L"key %C space",
                L"expect-check %C 2003 1", L"key %C esc", L"await", L"expect nResult=2 bNoDisplay=1"}})},
        {n + ": F1 does nothing; Enter on Cancel answers Cancel",
         Join({{send, L"key %C f1", L"expect-open %C", L"expect-focus %C 1"},
               Walk({{L"tab", L"2"}}),
               {L"key %C enter", L"await", L"expect nResult=2 bNoDisplay=0"}})},
    };
    if (Desktop().english) {
        rows.push_back({n + ": the access key Alt+D ticks and clears the box; Enter then answers OK",
                        {send, L"key %C alt+d", L"expect-check %C 2003 1", L"key %C alt+d", L"expect-check %C 2003 0",
                         L"key %C alt+d", L"expect-check %C 2003 1", L"key %C enter", L"await",
                         L"expect nResult=1 bNoDisplay=1"}});
    }
    return rows;
}

TEST(Keyboard, CheckDialogs) {
    for (const auto& [request, name] :
         {std::pair{L"tapecheck set=263 loaded=264", "1001 tape width"}, std::pair{L"dakokucheck", "1005 embossing"},
          std::pair{L"sumijicheck", "1006 ink print"}}) {
        for (const Row& row : CheckRows(request, name)) RunRow(row, L"キー");
    }
}

// No control takes input: the focus stays inside, no key closes them; only
// the printer side does.
TEST(Keyboard, ProgressNoticesStayOpenWhateverIsPressed) {
    const std::vector<std::wstring> keys = {L"key %C tab",    L"key %C shift+tab", L"key %C enter",
                                            L"key %C esc",    L"key %C space",     L"key %C f1",
                                            L"key %C alt+f4", L"expect-open %C",   L"expect-focus %C inside"};
    const Row rows[] = {
        {"1002 tape feed", Join({{L"tapefeed title=%C mode=0", L"wait-window %C", L"expect-focus %C inside"},
                                 keys,
                                 {L"tapefeed title=%C close=1", L"expect-gone %C"}})},
        {"1003 tape feed and cut", Join({{L"tapefeed title=%C mode=1", L"wait-window %C", L"expect-focus %C inside"},
                                         keys,
                                         {L"tapefeed title=%C close=1", L"expect-gone %C"}})},
        // The embossing dialog takes the caption of the last request that had
        // one: closing a tape feed that is not open sets it.
        {"1007 embossing",
         Join({{L"tapefeed title=%C close=1", L"dakokuprint", L"wait-window %C", L"expect-focus %C inside"}, keys})},
    };
    for (const Row& row : rows) RunRow(row, L"進行");
}

// The printing dialog: Cancel, once enabled, has the focus, is the one stop of
// Tab and Shift+Tab, and Space or Esc press it; getcancel then says so.
// The press disables Cancel for good, which the proxy shows (expect-access),
// and which the script waits for before it asks.
TEST(Keyboard, PrintingCancelFromTheKeyboard) {
    const std::vector<std::wstring> open = {L"printing title=%C count=3", L"wait-window %C", L"expect-focus %C inside",
                                            L"enablecancel value=1", L"expect-focus %C 2"};
    const std::vector<std::wstring> pressed = {L"expect-access %C 2 unavailable=1", L"getcancel", L"expect cancel=1"};
    const Row rows[] = {
        {"1004: Tab and Shift+Tab stay on Cancel; Space presses it",
         Join({open, Walk({{L"tab", L"2"}, {L"shift+tab", L"2"}}), {L"key %C space"}, pressed})},
        // No default button: Enter asks for IDOK, which the dialog ignores.
        {"1004: Enter does nothing, also with the focus on Cancel",
         Join({open,
               {L"key %C enter", L"expect-open %C", L"expect-access %C 2 unavailable=0", L"getcancel",
                L"expect cancel=0"}})},
        {"1004: Esc presses Cancel", Join({open, {L"key %C esc"}, pressed})},
        // Esc raises IDCANCEL whether or not the button is enabled, and the
        // dialog takes every IDCANCEL as the user's cancel: an Esc before the
        // printer side allows a cancel is kept, and Cancel stays disabled.
        {"1004: Esc before Cancel is enabled cancels all the same",
         {L"printing title=%C count=3", L"wait-window %C", L"key %C esc", L"expect-open %C", L"getcancel",
          L"expect cancel=1", L"enablecancel value=1", L"expect-access %C 2 unavailable=1"}},
        {"1008 (second form): Space presses the enabled Cancel",
         Join({{L"printing2 title=%C", L"wait-window %C", L"expect-focus %C inside", L"enablecancel value=1",
                L"expect-focus %C 2", L"key %C space"},
               pressed})},
    };
    for (const Row& row : rows) RunRow(row, L"印刷");
}

TEST(Keyboard, ReprintQuestion) {
    const std::wstring send = L"send reprint title=%C page=3";
    std::vector<Row> rows = {
        {"1009: comes up on resume (2014); Tab goes resume, Cancel and wraps, Shift+Tab back; Enter resumes",
         Join({{send, L"expect-focus %C 2014"},
               Walk({{L"tab", L"2"}, {L"tab", L"2014"}, {L"shift+tab", L"2"}, {L"shift+tab", L"2014"}}),
               {L"key %C enter", L"await", L"expect choice=1"}})},
        {"1009: F1 does nothing; Esc cancels",
         {send, L"key %C f1", L"expect-open %C", L"key %C esc", L"await", L"expect choice=2"}},
        {"1009: Tab then Enter cancels",
         Join({{send}, Walk({{L"tab", L"2"}}), {L"key %C enter", L"await", L"expect choice=2"}})},
    };
    if (Desktop().english) {
        rows.push_back({"1009: the access key Alt+C cancels", {send, L"key %C alt+c", L"await", L"expect choice=2"}});
        rows.push_back({"1009: the access key Alt+R resumes from Cancel",
                        Join({{send}, Walk({{L"tab", L"2"}}), {L"key %C alt+r", L"await", L"expect choice=1"}})});
    }
    for (const Row& row : rows) RunRow(row, L"再印刷");
}

// The message box is the system's: OK and Cancel (MB_OKCANCEL), the default
// one chosen by the request's type.
TEST(Keyboard, SystemMessageBox) {
    const Row rows[] = {
        {"message box: comes up on OK; Tab goes OK, Cancel and wraps, Shift+Tab back; Enter answers OK",
         Join({{L"send msgbox title=%C text=Keys type=0x21", L"expect-focus %C 1"},
               Walk({{L"tab", L"2"}, {L"tab", L"1"}, {L"shift+tab", L"2"}, {L"shift+tab", L"1"}}),
               {L"key %C enter", L"await", L"expect result=1"}})},
        {"message box: Enter answers the focused button", Join({{L"send msgbox title=%C text=Keys type=0x21"},
                                                                Walk({{L"tab", L"2"}}),
                                                                {L"key %C enter", L"await", L"expect result=2"}})},
        {"message box: F1 does nothing; Esc answers Cancel",
         {L"send msgbox title=%C text=Keys type=0x21", L"key %C f1", L"expect-open %C", L"key %C esc", L"await",
          L"expect result=2"}},
        {"message box with MB_DEFBUTTON2: comes up on Cancel; Enter answers Cancel",
         {L"send msgbox title=%C text=Keys type=0x121", L"expect-focus %C 2", L"key %C enter", L"await",
          L"expect result=2"}},
    };
    for (const Row& row : rows) RunRow(row, L"お知らせ");
}

}  // namespace
}  // namespace accesstest
