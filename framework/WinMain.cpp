// The process entry of a GUI program built on this layer. The parameters keep
// the names <winbase.h> declares; the application reads its command line from
// the process itself.
#include "framework/App.h"

int WINAPI wWinMain([[maybe_unused]] HINSTANCE hInstance, [[maybe_unused]] HINSTANCE hPrevInstance,
                    [[maybe_unused]] PWSTR lpCmdLine, [[maybe_unused]] int nShowCmd) {
    return AfxWinMain();
}
