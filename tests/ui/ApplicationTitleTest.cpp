// The application title rule: the executable's name, cut at its first ".", capitalised only at the start.
#include "ApplicationTitle.h"
#include "WindowTestSupport.h"

#include <QCoreApplication>
#include <QTest>

using namespace Qt::StringLiterals;

// Checks the rule that turns an executable's path into a title, first on paths given in a table
// and then on the running test program itself. The table feeds title(), which compares one path
// with its expected title per row.
class ApplicationTitleTest final : public QObject {
    Q_OBJECT

private slots:
    void title_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("title");
        QTest::newRow("bare name") << u"Tovalix"_s << u"Tovalix"_s;
        QTest::newRow("directory dropped") << u"/usr/local/bin/Tovalix"_s << u"Tovalix"_s;
        QTest::newRow("upper case lowered after the first") << u"/opt/TOVALIX.EXE"_s << u"Tovalix"_s;
        QTest::newRow("first character kept as it is") << u"tovalix"_s << u"tovalix"_s;
        QTest::newRow("cut at the first dot") << u"/x/Tovalix.v1.2"_s << u"Tovalix"_s;
        // Only dots after the last slash count: cutting before dropping the directories would
        // leave nothing of the name.
        QTest::newRow("dot in a directory ignored") << u"/a.b/c.d/ToVaLiX"_s << u"Tovalix"_s;
        QTest::newRow("leading dot leaves nothing") << u"/x/.Tovalix"_s << QString();
        QTest::newRow("empty path") << QString() << QString();
        QTest::newRow("beyond ASCII") << u"/x/ÄRZTE.bin"_s << u"Ärzte"_s;
        // The first character takes two UTF-16 units here; both must stay together while BC
        // becomes bc.
        QTest::newRow("first character outside the BMP") << u"/x/𝐀BC"_s << u"𝐀bc"_s;
    }

    void title() {
        QFETCH(QString, path);
        QFETCH(QString, title);
        QCOMPARE(tovalix::ApplicationTitle(path), title);
    }

    // What error boxes are captioned with in this very process.
    void applicationUsesTheRule() {
        // Renaming this test's executable changes the expected text.
        QCOMPARE(Application().Title(), u"Applicationtitletest"_s);
    }
};

TOVALIX_WINDOW_TEST_MAIN(ApplicationTitleTest)
#include "ApplicationTitleTest.moc"
