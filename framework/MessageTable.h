// A message table: a plain static array of {message, handler} per class.
//
//   static const MessageEntry<CMyWnd> kMessages[] = {
//       {WM_LM_TERMINATE, &CMyWnd::OnLMTerminate},
//   };
//   bool CMyWnd::OnWndMsg(UINT m, WPARAM w, LPARAM l, LRESULT* r) {
//       return DispatchTable(this, kMessages, m, w, l, r) || CWnd::OnWndMsg(m, w, l, r);
//   }
//
// A handler takes the message's wParam and lParam and returns its result.
#pragma once
#include <windows.h>
#include <cstddef>

template <class T>
struct MessageEntry {
    UINT message;
    LRESULT (T::*handler)(WPARAM, LPARAM);
};

template <class T, size_t N>
bool DispatchTable(T* self, const MessageEntry<T> (&table)[N], UINT message, WPARAM wParam, LPARAM lParam,
                   LRESULT* pResult) {
    for (const MessageEntry<T>& e : table) {
        if (e.message == message) {
            *pResult = (self->*e.handler)(wParam, lParam);
            return true;
        }
    }
    return false;
}
