// The yardstick for the window's start-up: the least a Qt Widgets program does to put Japanese
// text on the screen. bench/startup_bench.sh starts it beside Tovalix in the same run.
#include <QApplication>
#include <QLabel>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QLabel label(QStringLiteral("腎機能"));
    label.setWindowTitle(QStringLiteral("Empty window"));
    label.show();
    return application.exec();
}
