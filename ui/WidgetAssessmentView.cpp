// Edit box texts cross between the widgets (UTF-16) and the engine (UTF-8) here.
#include "WidgetAssessmentView.h"

#include <QComboBox>
#include <QLineEdit>
#include <QString>

#include <stdexcept>

namespace tovalix {

WidgetAssessmentView::WidgetAssessmentView(QWidget& form, QComboBox& sex) : sex_(sex) {
    for (int i = 0; i < kEditBoxCount; ++i) {
        const std::string_view name = EditBoxName(static_cast<EditBox>(i));
        boxes_[i] = form.findChild<QLineEdit*>(QString::fromUtf8(name.data(), name.size()));
        if (boxes_[i] == nullptr)
            throw std::logic_error("the window has no edit box named " + std::string(name));
    }
}

std::string WidgetAssessmentView::Text(EditBox box) const {
    return Box(box).text().toStdString();
}

void WidgetAssessmentView::SetText(EditBox box, std::string_view text) {
    Box(box).setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

int WidgetAssessmentView::SexIndex() const { return sex_.currentIndex(); }

void WidgetAssessmentView::SetSexIndex(int index) { sex_.setCurrentIndex(index); }

void WidgetAssessmentView::ActivateControl(EditBox box) { Box(box).setFocus(Qt::OtherFocusReason); }

}  // namespace tovalix
