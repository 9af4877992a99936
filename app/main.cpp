// lumivo: the desktop program. One instance per user; without a display it says so in one line
// and leaves scripts to lumivo-cli.
//
// For tests, LUMIVO_TEST_QUIT_AFTER_MS=N makes the program end by itself: the main window closes
// N milliseconds after it is shown, the refusal of a second instance N milliseconds after it is
// shown. The program then also reports on standard error when its window is open
// ("lumivo: Fenster geöffnet"). A refused second start always says so on standard error too.
#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "app/carbon_style.h"
#include "app/display_check.h"
#include "app/main_window.h"
#include "app/program_info.h"
#include "app/single_instance.h"
#include "app/user_dialogs.h"

namespace {

std::optional<int> TestQuitAfterMs() {
    const char* value = std::getenv("LUMIVO_TEST_QUIT_AFTER_MS");
    if (value == nullptr || *value == '\0') return std::nullopt;
    char* end = nullptr;
    const long ms = std::strtol(value, &end, 10);
    if (*end != '\0' || ms < 0 || ms > 24L * 3600 * 1000) return std::nullopt;
    return static_cast<int>(ms);
}

}  // namespace

int main(int argc, char* argv[]) {
    // Answered before looking for a display: help2man and package checks ask without one.
    if (const std::optional<int> status = lumivo::app::AnswerInformationRequest(argc, argv, stdout))
        return *status;
    // Qt would fail without a display with several lines of its own and an abort.
    switch (lumivo::app::CheckDisplay()) {
        case lumivo::app::TDisplay::Missing:
            std::fputs(
                "lumivo: keine Anzeige gefunden (DISPLAY ist nicht gesetzt); für Skripte gibt es "
                "lumivo-cli\n",
                stderr);
            return 1;
        case lumivo::app::TDisplay::Unreachable:
            std::fprintf(
                stderr,
                "lumivo: keine Anzeige gefunden (DISPLAY=%s ist nicht erreichbar); für Skripte gibt es "
                "lumivo-cli\n",
                std::getenv("DISPLAY"));
            return 1;
        case lumivo::app::TDisplay::Usable:
            break;
    }
    const std::optional<int> quitAfterMs = TestQuitAfterMs();

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lumivo"));
    QApplication::setDesktopFileName(QStringLiteral("lumivo"));
    lumivo::app::UseProgramFonts();
    lumivo::app::InstallGermanQtTexts(application);
    lumivo::app::InitResources();
    lumivo::app::ApplyCarbonStyle(application);
    QApplication::setWindowIcon(QIcon(":/icons/lumivo.svg"));

    lumivo::app::TSingleInstanceGuard guard;
    switch (guard.TryAcquire()) {
        case lumivo::app::TInstanceLock::Acquired:
            break;
        case lumivo::app::TInstanceLock::HeldElsewhere: {
            std::fprintf(stderr, "lumivo: %s\n", lumivo::app::AlreadyRunningMessage);
            QMessageBox box(QMessageBox::NoIcon, QString(),
                            QString::fromUtf8(lumivo::app::AlreadyRunningMessage), QMessageBox::Ok);
            if (quitAfterMs) QTimer::singleShot(*quitAfterMs, &box, &QDialog::reject);
            box.exec();
            return 1;
        }
        case lumivo::app::TInstanceLock::Unavailable:
            // Better a second instance than none at all.
            std::fprintf(stderr, "lumivo: Sperrdatei %s lässt sich nicht anlegen\n",
                         qPrintable(guard.LockFileName()));
            break;
    }

    lumivo::app::TQtUserDialogs dialogs;
    lumivo::app::TMainWindow window(dialogs);
    // "Open with Lumivo" on a picture makes it the source.
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() > 1 && QFileInfo(arguments.at(1)).isFile()) window.UseSourceFile(arguments.at(1));
    window.show();
    if (quitAfterMs) {
        std::fputs("lumivo: Fenster geöffnet\n", stderr);
        std::fflush(stderr);
        QTimer::singleShot(*quitAfterMs, &window, &QWidget::close);
    }
    return QApplication::exec();
}
