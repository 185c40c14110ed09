// Font substitution for the design face, and the designs' fonts.
#include "DesignFonts.h"

#include <QEvent>
#include <QFont>
#include <QFontDatabase>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>

namespace tovalix {

void MapDesignFonts() {
    // Full-width glyphs one em wide and half-width glyphs half an em, as the design face has.
    const QString designFace = QStringLiteral("ＭＳ ゴシック");
    if (!QFontDatabase::hasFamily(designFace) && QFont::substitutes(designFace).isEmpty())
        QFont::insertSubstitution(designFace, QStringLiteral("IPAGothic"));
}

void FontsFromDesign(QWidget& root) {
    static const QRegularExpression fontOnly(QStringLiteral(R"re(^font: (\d+)px "([^"]+)";$)re"));
    QList<QWidget*> widgets = root.findChildren<QWidget*>();
    widgets.prepend(&root);
    for (QWidget* widget : widgets) {
        const QString sheet = widget->property("designFont").toString();
        if (sheet.isEmpty())
            continue;
        const QRegularExpressionMatch match = fontOnly.match(sheet);
        if (!match.hasMatch()) {
            // A design that says more than a font needs the sheet itself.
            widget->setStyleSheet(sheet);
            continue;
        }
        QFont font(match.captured(2));
        font.setPixelSize(match.captured(1).toInt());
        widget->setFont(font);
    }
}

void PassFontToPopups(QObject& watched, const QEvent& event) {
    if (event.type() != QEvent::ChildPolished || !watched.isWidgetType())
        return;
    auto* popup = qobject_cast<QWidget*>(static_cast<const QChildEvent&>(event).child());
    if (popup != nullptr && popup->isWindow())
        popup->setFont(static_cast<QWidget&>(watched).font());
}

}  // namespace tovalix
