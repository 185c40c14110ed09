// Font substitution for the design face, and the designs' fonts.
#include "DesignFonts.h"

#include <QCoreApplication>
#include <QDynamicPropertyChangeEvent>
#include <QEvent>
#include <QFont>
#include <QFontDatabase>
#include <QRegularExpression>
#include <QString>
#include <QVariant>
#include <QWidget>

namespace tovalix {

namespace {

constexpr char kDesignFontProperty[] = "designFont";

// The widget's design font sheet, as a font where it says nothing else, else as the sheet.
void ApplyDesignFont(QWidget& widget) {
    static const QRegularExpression fontOnly(QStringLiteral(R"re(^font: (\d+)px "([^"]+)";$)re"));
    const QString sheet = widget.property(kDesignFontProperty).toString();
    if (sheet.isEmpty())
        return;
    const QRegularExpressionMatch match = fontOnly.match(sheet);
    if (!match.hasMatch()) {
        // A design that says more than a font needs the sheet itself.
        widget.setStyleSheet(sheet);
        return;
    }
    QFont font(match.captured(2));
    font.setPixelSize(match.captured(1).toInt());
    widget.setFont(font);
}

}  // namespace

void MapDesignFonts() {
    // Full-width glyphs one em wide and half-width glyphs half an em, as the design face has.
    const QString designFace = QStringLiteral("ＭＳ ゴシック");
    if (!QFontDatabase::hasFamily(designFace) && QFont::substitutes(designFace).isEmpty())
        QFont::insertSubstitution(designFace, QStringLiteral("IPAGothic"));
}

// Sees every event the application delivers while setupUi runs; the property's change event is
// sent as the property is set.
class DesignFontsAsBuilt::Watcher final : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::DynamicPropertyChange && watched->isWidgetType() &&
            static_cast<QDynamicPropertyChangeEvent*>(event)->propertyName() ==
                kDesignFontProperty)
            ApplyDesignFont(*static_cast<QWidget*>(watched));
        return false;
    }
};

DesignFontsAsBuilt::DesignFontsAsBuilt() : watcher_(std::make_unique<Watcher>()) {
    QCoreApplication::instance()->installEventFilter(watcher_.get());
}

DesignFontsAsBuilt::~DesignFontsAsBuilt() {
    QCoreApplication::instance()->removeEventFilter(watcher_.get());
}

void PassFontToPopups(QObject& watched, const QEvent& event) {
    if (event.type() != QEvent::ChildPolished || !watched.isWidgetType())
        return;
    auto* popup = qobject_cast<QWidget*>(static_cast<const QChildEvent&>(event).child());
    if (popup != nullptr && popup->isWindow())
        popup->setFont(static_cast<QWidget&>(watched).font());
}

}  // namespace tovalix
