// TAboutBox: the modal About dialog naming the program, its version and the cystatin C source.
#pragma once

#include <QDialog>

#include <memory>

class QKeyEvent;
class QShowEvent;

namespace Ui {
class TAboutBox;
}

namespace tovalix {

class TAboutBox final : public QDialog {
    Q_OBJECT

public:
    // `mainWindow` is the window it is centred over on its first showing.
    explicit TAboutBox(QWidget* mainWindow);
    ~TAboutBox() override;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void PlaceOverMainWindow();

    std::unique_ptr<Ui::TAboutBox> ui_;
    bool placed_ = false;
};

}  // namespace tovalix
