// The process entry of a GUI program built on this layer.
#include "framework/App.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) { return AfxWinMain(); }
