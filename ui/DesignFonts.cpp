// Font substitution for the design face, and the design's font sheets as plain fonts.
#include "DesignFonts.h"

#include <QApplication>
#include <QEvent>
#include <QFont>
#include <QFontDatabase>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <utility>

namespace tovalix {

void MapDesignFonts() {
    // Full-width glyphs one em wide and half-width glyphs half an em, as the design face has.
    const QString designFace = QStringLiteral("ＭＳ ゴシック");
    if (!QFontDatabase::hasFamily(designFace) && QFont::substitutes(designFace).isEmpty())
        QFont::insertSubstitution(designFace, QStringLiteral("IPAGothic"));
}

void FontsFromStyleSheets(QWidget& root) {
    static const QRegularExpression fontOnly(QStringLiteral(R"re(^font: (\d+)px "([^"]+)";$)re"));
    if (!qApp->styleSheet().isEmpty())
        return;
    QList<QWidget*> widgets = root.findChildren<QWidget*>();
    widgets.prepend(&root);
    QList<std::pair<QWidget*, QFont>> fonts;
    for (QWidget* widget : widgets) {
        if (widget->styleSheet().isEmpty())
            continue;
        const QRegularExpressionMatch match = fontOnly.match(widget->styleSheet());
        // All or nothing: a sheet that stays would reach the widgets below it anyway.
        if (!match.hasMatch())
            return;
        QFont font(match.captured(2));
        font.setPixelSize(match.captured(1).toInt());
        fonts.emplace_back(widget, font);
    }
    for (const auto& [widget, font] : fonts)
        widget->setStyleSheet(QString());
    // No sheet reaches these widgets now, but the mark a sheet left on a widget not yet polished
    // stays, and a marked widget takes no font from its parent.
    for (QWidget* widget : widgets)
        widget->setAttribute(Qt::WA_StyleSheet, false);
    for (const auto& [widget, font] : fonts)
        widget->setFont(font);
}

void PassFontToPopups(QObject& watched, const QEvent& event) {
    if (event.type() != QEvent::ChildPolished || !watched.isWidgetType())
        return;
    auto* popup = qobject_cast<QWidget*>(static_cast<const QChildEvent&>(event).child());
    if (popup != nullptr && popup->isWindow())
        popup->setFont(static_cast<QWidget&>(watched).font());
}

}  // namespace tovalix
