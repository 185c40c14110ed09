// Soak test of the main window: 10,000 presses of Calculate (and Clear) with random texts through
// the real widgets, every fault box answered, then the worked example and the memory checked.
#include "MainFormUnit.h"
#include "WindowTestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <unistd.h>

#include <array>
#include <cstdio>
#include <exception>
#include <fstream>
#include <memory>
#include <random>

using namespace Qt::StringLiterals;

namespace {

constexpr int kPresses = 10000;
constexpr int kWindow = 1000;  // memory is compared between the first and the last this many presses
// Growth allowed between the two: room for allocator noise, far below what a per-press leak of
// even a few hundred bytes would add over 9,000 presses.
constexpr long kRssAllowanceKb = 2048;

// Which result boxes show one, two decimals or a stage, in kResultBoxes order.
constexpr std::array<char, 11> kResultKinds = {'1', 's', '2', '1', '1', 's', '2', '1', '1', 's', '1'};

// Texts a hurried or hostile user might type: readable values, zeros and negatives that fault,
// values at the edges of the double range, letters, blanks and other scripts.
const std::array<QString, 40> kTexts = {
    u""_s,        u"60"_s,       u"170"_s,      u"65"_s,        u"0.9"_s,       u"0.8"_s,
    u"45"_s,      u" 45\t"_s,    u"$2D"_s,      u"0x2D"_s,      u"-$80000000"_s, u"2147483647"_s,
    u"0"_s,       u"-0"_s,       u"0.0"_s,      u"."_s,         u"1."_s,        u".5"_s,
    u"-1"_s,      u"-65"_s,      u"-0.9"_s,     u"-2147483648"_s, u"140"_s,     u"200"_s,
    u"1e-300"_s,  u"4.9e-324"_s, u"1.7e308"_s,  u"1e308"_s,     u"1e499"_s,     u"1e5000"_s,
    u"abc"_s,     u"INF"_s,      u"NAN"_s,      u"４５"_s,      u"45歳"_s,      u"1,5"_s,
    u"\u300045"_s, u"99999999999999999999999"_s, u"1e"_s,       u"+-1"_s,
};

long ResidentKb() {
    long pages = 0, resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

}  // namespace

class MainFormSoakTest final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { SilenceOffscreenSizeHintWarnings(); }

    void init() {
        faultsReported_ = 0;
        boxesAnswered_ = 0;
        // The window reports faults exactly as the program does: a modal stop box.
        form_ = std::make_unique<tovalix::TMainForm>([this](const std::exception& error) {
            ++faultsReported_;
            ReportThroughApplication(error);
        });
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
        // Answers every modal box from inside the loop its exec() runs.
        connect(&answerer_, &QTimer::timeout, this, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                box != nullptr && box->isVisible()) {
                ++boxesAnswered_;
                lastBoxText_ = box->text();
                box->accept();
            }
        });
        answerer_.start(0);
    }

    void cleanup() {
        answerer_.stop();
        answerer_.disconnect();
        form_.reset();
    }

    void pressesWithRandomTexts() {
        std::array<QLineEdit*, kInputBoxes.size()> inputs{};
        for (std::size_t i = 0; i < inputs.size(); ++i)
            inputs[i] = Control<QLineEdit>(*form_, kInputBoxes[i]);
        std::array<QLineEdit*, kResultBoxes.size()> results{};
        for (std::size_t i = 0; i < results.size(); ++i)
            results[i] = Control<QLineEdit>(*form_, kResultBoxes[i]);
        auto* sex = Control<QComboBox>(*form_, "ComboBox_Sex");
        auto* calculate = Control<QPushButton>(*form_, "Button_Hantei");
        auto* clear = Control<QPushButton>(*form_, "Button_Clear");
        // A missing control has failed the test already; thousands of presses on stand-ins would
        // only bury that.
        if (QTest::currentTestFailed())
            return;

        const QRegularExpression oneDecimal(u"^-?[0-9]+\\.[0-9]$"_s);
        const QRegularExpression twoDecimals(u"^-?[0-9]+\\.[0-9]{2}$"_s);
        const QRegularExpression scientific(u"^-?[1-9](\\.[0-9]*[1-9])?E[1-9][0-9]+$"_s);
        const QRegularExpression stage(u"^[1-5]期$"_s);

        std::mt19937 random(20240611);  // fixed: a failure repeats
        std::uniform_int_distribution<std::size_t> pickText(0, kTexts.size() - 1);
        std::uniform_int_distribution<int> pickSex(-1, 2), percent(0, 99);
        long rssAfterFirstWindow = 0;
        int faults = 0;

        for (int press = 1; press <= kPresses; ++press) {
            std::array<QString, 5> typed;
            for (std::size_t i = 0; i < inputs.size(); ++i) {
                // Mostly plausible texts, so that every section is shown often.
                typed[i] = percent(random) < 60 ? kTexts[1 + i] : kTexts[pickText(random)];
                inputs[i]->setText(typed[i]);
            }
            sex->setCurrentIndex(percent(random) < 70 ? 1 + percent(random) % 2 : pickSex(random));

            std::array<QString, 11> before;
            for (std::size_t i = 0; i < results.size(); ++i) before[i] = results[i]->text();
            const int reportedBefore = faultsReported_;
            QTest::mouseClick(calculate, Qt::LeftButton);
            const bool faulted = faultsReported_ != reportedBefore;

            const auto where = [&] {
                return QStringLiteral("press %1: age '%2' height '%3' weight '%4' Cr '%5' Cys-C '%6' sex %7")
                    .arg(press).arg(typed[0], typed[1], typed[2], typed[3], typed[4])
                    .arg(sex->currentIndex()).toUtf8();
            };
            for (std::size_t i = 0; i < inputs.size(); ++i)
                QVERIFY2(inputs[i]->text() == typed[i], where().constData());
            if (faulted) {
                ++faults;
                QVERIFY2(faultsReported_ == reportedBefore + 1, where().constData());
                QVERIFY2(boxesAnswered_ == faultsReported_, where().constData());
                for (std::size_t i = 0; i < results.size(); ++i)
                    QVERIFY2(results[i]->text() == before[i], (where() + " changed " + kResultBoxes[i]).constData());
            } else {
                for (std::size_t i = 0; i < results.size(); ++i) {
                    const QString text = results[i]->text();
                    const bool complete =
                        text.isEmpty() ||
                        (kResultKinds[i] == 's' ? stage.match(text).hasMatch()
                                                : (kResultKinds[i] == '1' ? oneDecimal : twoDecimals).match(text).hasMatch() ||
                                                      scientific.match(text).hasMatch());
                    QVERIFY2(complete, (where() + " " + kResultBoxes[i] + " shows '" + text.toUtf8() + "'").constData());
                }
            }

            if (percent(random) < 30) {
                QTest::mouseClick(clear, Qt::LeftButton);
                for (QLineEdit* box : results) QVERIFY(box->text().isEmpty());
                for (QLineEdit* box : inputs) QVERIFY(box->text().isEmpty());
                QCOMPARE(sex->currentIndex(), 0);
            }
            QCoreApplication::processEvents();  // paint, as the message loop would between presses
            if (press == kWindow) rssAfterFirstWindow = ResidentKb();
        }
        const long rssAtEnd = ResidentKb();
        std::printf("%d presses, %d faults answered; resident set %ld KB after %d presses, %ld KB after %d\n",
                    kPresses, faults, rssAfterFirstWindow, kWindow, rssAtEnd, kPresses);
        QVERIFY2(faults > kPresses / 50, "too few faults: the random texts no longer reach them");
        QVERIFY(!lastBoxText_.isEmpty());

        // The window still calculates exactly after all that.
        QTest::mouseClick(clear, Qt::LeftButton);
        EnterWorkedExample(*form_, 1);
        const int faultsBefore = faultsReported_;
        QTest::mouseClick(calculate, Qt::LeftButton);
        QCOMPARE(faultsReported_, faultsBefore);
        QCOMPARE(ResultTexts(*form_), WorkedExampleResults(1));

        // AddressSanitizer holds freed memory in quarantine, so its RSS grows by design; the leak
        // checker covers that build instead.
        if (!kAddressSanitizer)
            QVERIFY2(rssAtEnd - rssAfterFirstWindow <= kRssAllowanceKb, "memory grew while pressing");
    }

private:
    std::unique_ptr<tovalix::TMainForm> form_;
    QTimer answerer_;
    int faultsReported_ = 0;
    int boxesAnswered_ = 0;
    QString lastBoxText_;
};

TOVALIX_WINDOW_TEST_MAIN(MainFormSoakTest)

#include "MainFormSoakTest.moc"
