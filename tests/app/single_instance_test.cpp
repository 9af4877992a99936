// One Lumivo per user: the lock itself, and the built program started twice as real processes,
// after a killed instance, and without any display.
#include "app/single_instance.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace lumivo::app::test {

namespace {

// Generous: the program is built with the sanitizers and the machine may be busy.
constexpr int StartTimeoutMs = 60000;
const QByteArray WindowOpenLine = "lumivo: Fenster geöffnet";
const QByteArray RefusalLine = "lumivo: Lumivo wurde bereits gestartet!";

// The program beside the tests in the build tree, or where LUMIVO_APP says.
QString ProgramPath() {
    const QString fromEnvironment = qEnvironmentVariable("LUMIVO_APP");
    if (!fromEnvironment.isEmpty()) return fromEnvironment;
    return QDir(QCoreApplication::applicationDirPath()).filePath("../app/lumivo");
}

// Reads standard error until the line shows up or the process ends.
bool WaitForLine(QProcess& process, const QByteArray& line, QByteArray& seen) {
    const QDeadlineTimer deadline(StartTimeoutMs);
    while (!seen.contains(line)) {
        if (process.state() == QProcess::NotRunning || deadline.hasExpired()) return false;
        process.waitForReadyRead(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())));
        seen += process.readAllStandardError();
    }
    return true;
}

// waitForFinished answers false for a process that has ended already.
bool WaitForEnd(QProcess& process) {
    return process.state() == QProcess::NotRunning || process.waitForFinished(StartTimeoutMs);
}

}  // namespace

class TSingleInstanceTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> FRuntime;

    // The program on the offscreen platform with a runtime folder of its own.
    std::unique_ptr<QProcess> Start(int quitAfterMs) {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("XDG_RUNTIME_DIR", FRuntime->path());
        environment.insert("LUMIVO_TEST_QUIT_AFTER_MS", QString::number(quitAfterMs));
        process->setProcessEnvironment(environment);
        // The program reports on standard error; waitForReadyRead watches the read channel.
        process->setReadChannel(QProcess::StandardError);
        process->start(ProgramPath(), {});
        return process;
    }
    QString LockFile() const { return QDir(FRuntime->path()).filePath("Lumivo.lock"); }

private slots:
    void initTestCase() { QVERIFY2(QFileInfo(ProgramPath()).isExecutable(), qPrintable(ProgramPath())); }
    void init() {
        FRuntime = std::make_unique<QTemporaryDir>();
        QVERIFY(FRuntime->isValid());
    }

    void lockInOneProcess() {
        auto first = std::make_unique<TSingleInstanceGuard>(FRuntime->path());
        QCOMPARE(first->TryAcquire(), TInstanceLock::Acquired);
        QCOMPARE(first->TryAcquire(), TInstanceLock::Acquired);
        QCOMPARE(first->LockFileName(), LockFile());
        TSingleInstanceGuard second(FRuntime->path());
        QCOMPARE(second.TryAcquire(), TInstanceLock::HeldElsewhere);
        first.reset();
        QVERIFY(!QFile::exists(LockFile()));
        QCOMPARE(second.TryAcquire(), TInstanceLock::Acquired);
    }

    void lockWithoutAFolder() {
        TSingleInstanceGuard guard(QDir(FRuntime->path()).filePath("fehlt"));
        QCOMPARE(guard.TryAcquire(), TInstanceLock::Unavailable);
    }

    void secondStartIsRefused() {
        std::unique_ptr<QProcess> first = Start(StartTimeoutMs * 10);
        QByteArray firstOutput;
        QVERIFY2(WaitForLine(*first, WindowOpenLine, firstOutput), firstOutput.constData());

        std::unique_ptr<QProcess> second = Start(200);
        QVERIFY(WaitForEnd(*second));
        const QByteArray secondOutput = second->readAllStandardError();
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 1);
        QVERIFY2(secondOutput.contains(RefusalLine), secondOutput.constData());
        QVERIFY2(!secondOutput.contains(WindowOpenLine), secondOutput.constData());

        // The running instance is untouched.
        QCOMPARE(first->state(), QProcess::Running);
        QVERIFY(QFile::exists(LockFile()));
        first->kill();
        QVERIFY(WaitForEnd(*first));
    }

    void killedInstanceDoesNotLockOut() {
        std::unique_ptr<QProcess> crashed = Start(StartTimeoutMs * 10);
        QByteArray output;
        QVERIFY2(WaitForLine(*crashed, WindowOpenLine, output), output.constData());
        crashed->kill();
        QVERIFY(WaitForEnd(*crashed));
        QVERIFY(QFile::exists(LockFile()));

        // The next start takes over the lock, runs, and ends by itself after a moment.
        std::unique_ptr<QProcess> next = Start(300);
        QByteArray nextOutput;
        QVERIFY2(WaitForLine(*next, WindowOpenLine, nextOutput), nextOutput.constData());
        QVERIFY(WaitForEnd(*next));
        nextOutput += next->readAllStandardError();
        QCOMPARE(next->exitStatus(), QProcess::NormalExit);
        QCOMPARE(next->exitCode(), 0);
        QVERIFY2(!nextOutput.contains(RefusalLine), nextOutput.constData());
        QVERIFY(!QFile::exists(LockFile()));
    }

    void withoutADisplayOneLine_data() {
        QTest::addColumn<QString>("display");
        QTest::newRow("none named") << QString();
        // No X server listens on so high a number.
        QTest::newRow("named but not there") << QStringLiteral(":9731");
        QTest::newRow("named with a screen but not there") << QStringLiteral("unix:9731.0");
    }

    void withoutADisplayOneLine() {
        QFETCH(QString, display);
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) environment.remove(name);
        if (!display.isEmpty()) environment.insert("DISPLAY", display);
        environment.insert("XDG_RUNTIME_DIR", FRuntime->path());
        process.setProcessEnvironment(environment);
        process.start(ProgramPath(), {});
        QVERIFY(WaitForEnd(process));
        QCOMPARE(process.exitCode(), 1);
        const QByteArray output = process.readAllStandardError();
        QCOMPARE(output.count('\n'), 1);
        QVERIFY2(output.startsWith("lumivo: keine Anzeige gefunden"), output.constData());
        QVERIFY(output.contains("lumivo-cli"));
        if (!display.isEmpty()) QVERIFY2(output.contains(display.toUtf8()), output.constData());
        QVERIFY(process.readAllStandardOutput().isEmpty());
        QVERIFY(!QFile::exists(LockFile()));
    }
};

}  // namespace lumivo::app::test

QTEST_GUILESS_MAIN(lumivo::app::test::TSingleInstanceTest)

#include "single_instance_test.moc"
