// Entry point: the two windows, the message loop. The engine sets up its own floating-point
// setting whenever it reads or calculates.
#include "About.h"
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
        // Hidden until Help > About; made here, after the main window, as the design has it.
        tovalix::TAboutBox aboutBox(&mainForm);
        mainForm.SetAboutBox(aboutBox);
        mainForm.show();
        application.exec();
    } catch (const std::exception& error) {
        // Nothing is expected to fail outside a handler; if it does, say so and end with 1.
        application.ShowException(error);
        return 1;
    }
    return 0;
}
