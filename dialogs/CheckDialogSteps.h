// Steps the three check dialogs (tape width, embossing, ink print) share. Each
// dialog class calls them from its own overrides, in the order its
// initialisation and its closing require.
#pragma once
#include <windows.h>

#include <string>

#include "framework/Controls.h"
#include "framework/Dialog.h"

// The application icon (101) from the resource module; shared, never destroyed.
HICON LoadCheckDialogIcon();

// Sets the dialog's big icon, then its small icon, then its caption.
void SetCheckDialogFrame(CDialog& dialog, HICON icon, const std::wstring& title);

// Tells the foreground hook that the dialog now carries its caption (a send to
// the dialog itself, handled by no one), then beeps once.
void AnnounceCheckDialog(CDialog& dialog);

// 1 when the "do not show again" box is ticked, else 0.
int NoDisplayFromBox(const CButton& box);
