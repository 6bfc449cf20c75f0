// The message box request's thread body; CMainWnd::DoMsgBoxRequest runs it.
#pragma once
#include <windows.h>

// Shows the message box of m_strTitle, m_strMessage and m_nMsgBoxType and
// leaves its result (0 when no box appeared) in m_nDlgResult.
UINT MsgBoxThreadProc(LPVOID pParam);
