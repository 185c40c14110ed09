// The Calculate and Clear actions' view of the main window's real edit boxes and sex list.
#pragma once

#include "Actions.h"

#include <array>
#include <string>
#include <string_view>

class QComboBox;
class QLineEdit;
class QWidget;

namespace tovalix {

class WidgetAssessmentView final : public AssessmentView {
public:
    // Finds every edit box below `form` by its control name; throws std::logic_error if one is
    // missing, since then the window's design and the engine disagree.
    WidgetAssessmentView(QWidget& form, QComboBox& sex);

    std::string Text(EditBox box) const override;
    void SetText(EditBox box, std::string_view text) override;
    int SexIndex() const override;
    void SetSexIndex(int index) override;
    void ActivateControl(EditBox box) override;

    QLineEdit& Box(EditBox box) const { return *boxes_[static_cast<std::size_t>(box)]; }

private:
    std::array<QLineEdit*, kEditBoxCount> boxes_{};
    QComboBox& sex_;
};

}  // namespace tovalix
