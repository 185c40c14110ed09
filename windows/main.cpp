// The entry point of Tovalix.exe.
#include "Application.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand) {
    tovalix::TApplication application(instance);
    return application.Run(showCommand);
}
