// A command table: a plain static array of {control id, handler} per class,
// for the BN_CLICKED notifications a window's buttons send in WM_COMMAND.
//
//   static const CommandEntry<CMyDlg> kCommands[] = {
//       {IDC_RESUME, &CMyDlg::OnResume},
//   };
//   ... DispatchCommands(this, kCommands, message, wParam, lParam, pResult) ...
//
// A handler takes nothing and returns nothing; the message's result is 0.
#pragma once
#include <windows.h>
#include <cstddef>

template <class T>
struct CommandEntry {
    UINT id;
    void (T::*handler)();
};

template <class T, size_t N>
bool DispatchCommands(T* self, const CommandEntry<T> (&table)[N], UINT message, WPARAM wParam, LPARAM,
                      LRESULT* pResult) {
    if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) return false;
    for (const CommandEntry<T>& e : table) {
        if (e.id == LOWORD(wParam)) {
            (self->*e.handler)();
            *pResult = 0;
            return true;
        }
    }
    return false;
}
