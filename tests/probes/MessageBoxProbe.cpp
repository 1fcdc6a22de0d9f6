// One message through the engine's message box, as a run with a window shows it, then a line saying the call
// returned. tests/engine/platform/message_box_dialog.sh runs it under Xvfb and answers the dialog.
#include "engine/platform/MessageBox.h"
#include "engine/platform/PlatformSettings.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: %s TITLE MESSAGE\n", argv[0]);
        return 2;
    }
    engine::PlatformSettings::setInteractive(true);
    engine::MessageBox(argv[2], argv[1]);
    std::printf("message box returned\n");
    return 0;
}
