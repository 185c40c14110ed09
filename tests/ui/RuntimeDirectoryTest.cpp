// The runtime directory fallback: what it makes, what it repairs, and what it refuses to use.
#include "RuntimeDirectory.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Drives EnsureRuntimeDirectory through one starting situation per table row, then checks
// XDG_RUNTIME_DIR and the fallback path. A row's Before value picks what is put at that path
// inside a fresh temporary directory, and its bool says whether the call must end up using the
// path. The path is examined before and after the call, so refused rows can be shown unchanged.
// init and cleanup run around each row and keep its environment changes from reaching the next.
enum class Before { Nothing, OwnDirectoryOpen, Link, File, OtherUsersDirectory, VariableSet };

QByteArray UserName() {
    // The number stands in when the effective user has no passwd entry. Rows that use the path
    // compare it exactly, so this name must match the one EnsureRuntimeDirectory derives.
    const passwd* entry = getpwuid(geteuid());
    return entry != nullptr ? QByteArray(entry->pw_name) : QByteArray::number(geteuid());
}

}  // namespace

Q_DECLARE_METATYPE(Before)

class RuntimeDirectoryTest final : public QObject {
    Q_OBJECT

private slots:
    void init() {
        savedRuntime_ = qgetenv("XDG_RUNTIME_DIR");
        savedTemp_ = qgetenv("TMPDIR");
    }

    void cleanup() {
        // A null value means the variable was unset, so it is unset again instead of being left as
        // an empty string.
        const auto restore = [](const char* name, const QByteArray& value) {
            if (value.isNull()) qunsetenv(name); else qputenv(name, value);
        };
        restore("XDG_RUNTIME_DIR", savedRuntime_);
        restore("TMPDIR", savedTemp_);
    }

    void fallback_data() {
        QTest::addColumn<Before>("before");
        QTest::addColumn<bool>("used");
        QTest::newRow("nothing there: made private") << Before::Nothing << true;
        QTest::newRow("own directory open to all: made private") << Before::OwnDirectoryOpen << true;
        QTest::newRow("symbolic link: left alone") << Before::Link << false;
        QTest::newRow("regular file: left alone") << Before::File << false;
        QTest::newRow("another user's directory: left alone") << Before::OtherUsersDirectory << false;
        QTest::newRow("variable already set: kept") << Before::VariableSet << false;
    }

    void fallback() {
        QFETCH(Before, before);
        QFETCH(bool, used);
        QTemporaryDir temp;
        QVERIFY(temp.isValid());
        const QByteArray path = QFile::encodeName(temp.path()) + "/runtime-" + UserName();
        switch (before) {
        case Before::Nothing: break;
        case Before::OwnDirectoryOpen: QCOMPARE(mkdir(path.constData(), 0755), 0); break;
        // The target is a real directory of the same user, so a check that followed links would
        // accept it.
        case Before::Link: QCOMPARE(symlink(temp.path().toLocal8Bit().constData(), path.constData()), 0); break;
        case Before::File: QVERIFY(QFile(QFile::decodeName(path)).open(QIODevice::WriteOnly)); break;
        case Before::OtherUsersDirectory:
            if (geteuid() != 0)
                QSKIP("needs root to give a directory to another user");
            QCOMPARE(mkdir(path.constData(), 0700), 0);
            QCOMPARE(chown(path.constData(), 65534, 65534), 0);
            break;
        case Before::VariableSet: break;
        }
        qputenv("TMPDIR", QFile::encodeName(temp.path()));
        if (before == Before::VariableSet)
            qputenv("XDG_RUNTIME_DIR", "/run/user/elsewhere");
        else
            qunsetenv("XDG_RUNTIME_DIR");
        struct stat was {};
        // lstat describes a link itself, not its target, so a link replaced by a directory would
        // show up in st_mode below.
        const bool existed = lstat(path.constData(), &was) == 0;

        tovalix::EnsureRuntimeDirectory();

        struct stat now {};
        const bool exists = lstat(path.constData(), &now) == 0;
        if (used) {
            QCOMPARE(qgetenv("XDG_RUNTIME_DIR"), path);
            QVERIFY(exists && S_ISDIR(now.st_mode));
            // The mask drops the file type and keeps the permission, set-id and sticky bits:
            // 040700 becomes 0700.
            QCOMPARE(now.st_mode & 07777, mode_t(0700));
            QCOMPARE(now.st_uid, geteuid());
        } else {
            QCOMPARE(qgetenv("XDG_RUNTIME_DIR"),
                     before == Before::VariableSet ? "/run/user/elsewhere"_ba : QByteArray());
            // Whatever was at the path is untouched, and nothing new appeared.
            QCOMPARE(exists, existed);
            if (existed) {
                QCOMPARE(now.st_mode, was.st_mode);
                QCOMPARE(now.st_uid, was.st_uid);
            }
        }
    }

private:
    QByteArray savedRuntime_;
    QByteArray savedTemp_;
};

// No application object is created; TOVALIX_WINDOW_TEST_MAIN likewise makes the call before
// constructing one.
QTEST_APPLESS_MAIN(RuntimeDirectoryTest)
#include "RuntimeDirectoryTest.moc"
