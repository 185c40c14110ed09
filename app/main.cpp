// Entry point: the main window (it makes the About dialog when first asked), the message loop.
// The engine sets up its own floating-point setting whenever it reads or calculates.
#include "Application.h"
#include "MainFormUnit.h"
#include "RuntimeDirectory.h"

#include <exception>

int main(int argc, char* argv[]) {
    tovalix::EnsureRuntimeDirectory();
    tovalix::TApplication application(argc, argv);
    try {
        tovalix::TMainForm mainForm(
            [&application](const std::exception& error) { application.ShowException(error); });
        mainForm.show();
        application.exec();
    } catch (const std::exception& error) {
        // Nothing is expected to fail outside a handler; if it does, say so and end with 1.
        application.ShowException(error);
        return 1;
    }
    return 0;
}
