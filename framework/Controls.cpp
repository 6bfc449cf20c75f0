/*
 * Binds a control through its dialog; failure only marks the exchange.
 */
#include "framework/Controls.h"

#include "framework/Dialog.h"

void DDX_Control(CDataExchange* pDX, int id, CWnd& control) {
    if (!pDX) return;
    if (!pDX->m_pDlgWnd || !pDX->m_pDlgWnd->BindControl(id, control)) pDX->Fail();
}
