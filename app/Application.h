// TApplication: the application object, with its title, its icon and the error reporter.
#pragma once

#include <QApplication>
#include <QString>

#include <exception>

namespace tovalix {

class TApplication final : public QApplication {
    Q_OBJECT

public:
    TApplication(int& argc, char** argv);

    // The caption of every error box; see ApplicationTitle.
    const QString& Title() const { return title_; }

    // Shows an error that left an event handler in a modal stop box over the active window, after
    // restoring the floating-point setting; the program then goes on.
    void ShowException(const std::exception& error) const;

private:
    class FirstPaintWatcher;

    // Decodes the icon and hands it to the window system, the first time only.
    void SetIcon();

    QString title_;
    FirstPaintWatcher* iconWatcher_ = nullptr;  // a child of this object
    bool iconSet_ = false;
};

}  // namespace tovalix
