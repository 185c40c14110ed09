// Entry point: floating-point setting, the two windows, the message loop.
#include "About.h"
#include "Application.h"
#include "FloatFault.h"
#include "MainFormUnit.h"
#include "RuntimeDirectory.h"

#include <exception>

int main(int argc, char* argv[]) {
    // Every calculation relies on this setting; it holds for the whole run.
    tovalix::ApplyFloatSetting();
    tovalix::EnsureRuntimeDirectory();
    tovalix::TApplication application(argc, argv);
    try {
        tovalix::TMainForm mainForm(
            [&application](const std::exception& error) { application.ShowException(error); });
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
