// The windows laid out with one font family alone installed, as on a machine that has nothing
// else: every label and button shows its whole text, and no label lies over another control.
// CTest runs this once with the font install-deps installs (Liberation Sans, Arial's metric
// twin) and once with DejaVu Sans, which is wider. LUMIVO_TEST_FONT_FILES names the family's
// files (separated by ':'), LUMIVO_TEST_FONT_FAMILY the family the windows must then get.
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOption>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <memory>

#include "app/about_dialog.h"
#include "app/carbon_style.h"
#include "app/exif_summary_dialog.h"
#include "app/file_list_dialog.h"
#include "app/main_window.h"
#include "app/user_dialogs.h"
#include "exif/model/exif_data.h"
#include "support/test_support.h"
#include "no_dialogs.h"

namespace lumivo::app::test {

namespace {

QString Describe(const QWidget* widget) {
    const QRect r = widget->geometry();
    return QStringLiteral("%1 at %2,%3 %4x%5")
        .arg(widget->objectName())
        .arg(r.x())
        .arg(r.y())
        .arg(r.width())
        .arg(r.height());
}

// The room a label's text needs inside its contents.
QSize NeededForLabel(const QLabel& label) {
    const QFontMetrics metrics = label.fontMetrics();
    const int margin = 2 * label.margin();
    if (label.wordWrap()) {
        const int width = label.contentsRect().width();
        return {width,
                label.heightForWidth(label.width()) - (label.height() - label.contentsRect().height())};
    }
    const QRect bounds =
        metrics.boundingRect(QRect(0, 0, 100000, 100000), static_cast<int>(label.alignment()), label.text());
    return {std::max(bounds.width(), metrics.horizontalAdvance(label.text())) + margin,
            bounds.height() + margin};
}

// The width a button leaves its text, by the style's rules for where the text goes. (Its size hint
// would ask for the style's minimum width besides.)
int TextRoom(const QAbstractButton& button) {
    const QStyle* style = button.style();
    if (const auto* push = qobject_cast<const QPushButton*>(&button)) {
        QStyleOptionButton option;
        option.initFrom(push);
        option.text = push->text();
        int room = style->subElementRect(QStyle::SE_PushButtonContents, &option, push).width();
        if (!push->icon().isNull()) room -= push->iconSize().width() + 4;
        return room;
    }
    const int frame = style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &button);
    int room = button.width() - 2 * frame;
    const auto* tool = qobject_cast<const QToolButton*>(&button);
    if (tool != nullptr && tool->toolButtonStyle() == Qt::ToolButtonTextBesideIcon && !tool->icon().isNull())
        room -= tool->iconSize().width() + 4;
    return room;
}

// Whether every label and button of the window shows its whole text; each one that does not.
QStringList CutTexts(const QWidget& window) {
    QStringList cut;
    for (const QLabel* label : window.findChildren<QLabel*>()) {
        if (!label->isVisibleTo(&window) || label->text().isEmpty()) continue;
        const QSize needed = NeededForLabel(*label);
        const QSize room = label->contentsRect().size();
        if (needed.width() > room.width() || needed.height() > room.height())
            cut << QStringLiteral("%1 needs %2x%3")
                       .arg(Describe(label))
                       .arg(needed.width())
                       .arg(needed.height());
    }
    for (const QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
        if (!button->isVisibleTo(&window) || button->text().isEmpty()) continue;
        const int needed = button->fontMetrics().horizontalAdvance(button->text());
        const int room = TextRoom(*button);
        if (needed > room)
            cut << QStringLiteral("%1 needs %2 of %3 for its text")
                       .arg(Describe(button))
                       .arg(needed)
                       .arg(room);
    }
    return cut;
}

// Labels that lie over another control or reach out of the window.
QStringList Overlaps(const QWidget& window) {
    QStringList found;
    QList<QWidget*> controls;
    for (QObject* child : window.children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (widget != nullptr && !widget->isWindow() && widget->isVisibleTo(&window)) controls << widget;
    }
    for (qsizetype i = 0; i < controls.size(); ++i) {
        const bool isLabel = qobject_cast<QLabel*>(controls[i]) != nullptr;
        if (isLabel && !window.rect().contains(controls[i]->geometry()))
            found << Describe(controls[i]) + QStringLiteral(" leaves the window");
        for (qsizetype j = i + 1; j < controls.size(); ++j) {
            if (!isLabel && qobject_cast<QLabel*>(controls[j]) == nullptr) continue;
            if (controls[i]->geometry().intersects(controls[j]->geometry()))
                found << Describe(controls[i]) + QStringLiteral(" over ") + Describe(controls[j]);
        }
    }
    return found;
}

// For looking at the windows: saved only when LUMIVO_SHOTS_DIR names a folder.
void SaveShot(QWidget& window, const QString& name) {
    const QString folder = qEnvironmentVariable("LUMIVO_SHOTS_DIR");
    if (folder.isEmpty()) return;
    QDir().mkpath(folder);
    const QString family = QFontInfo(window.font()).family().remove(QLatin1Char(' '));
    window.grab().save(QDir(folder).filePath(QStringLiteral("%1-%2.png").arg(name, family)));
}

}  // namespace

class TFontFitTest : public QObject {
    Q_OBJECT

private:
    TNoDialogs FDialogs;
    std::unique_ptr<TExifData> FExifData;
    std::unique_ptr<TMainWindow> FMain;
    std::unique_ptr<TExifSummaryDialog> FSummary;
    std::unique_ptr<TAboutDialog> FAbout;
    std::unique_ptr<TFileListDialog> FFileList;

    QWidget* Window(const QString& name) {
        if (name == "main") return FMain.get();
        if (name == "summary") return FSummary.get();
        if (name == "about") return FAbout.get();
        return FFileList.get();
    }

private slots:
    void initTestCase() {
        FExifData = std::make_unique<TExifData>();
        QVERIFY(FExifData->LoadFromGraphic((lumivo::test::CorpusDir() / "jpeg" / "Canon_40D.jpg").string()));
        FMain = std::make_unique<TMainWindow>(FDialogs);
        FSummary = std::make_unique<TExifSummaryDialog>(nullptr, FExifData.get());
        FAbout = std::make_unique<TAboutDialog>(nullptr);
        FFileList = std::make_unique<TFileListDialog>(
            nullptr, TMessageIcon::Error,
            QStringLiteral(
                "Beim Schreiben der EXIF-Daten sind Fehler aufgetreten!\n1 Datei wurde geschrieben. "
                "1 von 2 Dateien konnte nicht geschrieben werden:"),
            std::vector<TFileNote>{{"/fotos/IMG_0001.jpg", "Die Datei ist kein JPEG-Bild."}});
        for (const char* name : {"main", "summary", "about", "list"}) {
            Window(name)->show();
            QVERIFY(QTest::qWaitForWindowExposed(Window(name)));
        }
    }
    void cleanupTestCase() {
        FFileList.reset();
        FAbout.reset();
        FSummary.reset();
        FMain.reset();
    }

    void windows_data() {
        QTest::addColumn<QString>("window");
        for (const char* name : {"main", "summary", "about", "list"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    // Otherwise the run would test some other font than it says.
    void windowsUseTheInstalledFamily_data() { windows_data(); }
    void windowsUseTheInstalledFamily() {
        QFETCH(QString, window);
        const QString family = qEnvironmentVariable("LUMIVO_TEST_FONT_FAMILY");
        if (family.isEmpty()) QSKIP("no font family named for this run");
        QCOMPARE(QFontInfo(Window(window)->font()).family(), family);
    }

    void everyTextFits_data() { windows_data(); }
    void everyTextFits() {
        QFETCH(QString, window);
        const QStringList cut = CutTexts(*Window(window));
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
    }

    void noLabelLiesOverAnother_data() { windows_data(); }
    void noLabelLiesOverAnother() {
        QFETCH(QString, window);
        SaveShot(*Window(window), window);
        const QStringList found = Overlaps(*Window(window));
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QStringLiteral("; "))));
    }

    // The text the user can see where it was cut before: the first letter of the longest caption.
    void longestSummaryCaptionIsWhole() {
        auto* label = FSummary->findChild<QLabel*>(QStringLiteral("Label_DateTime"));
        QVERIFY(label != nullptr);
        QCOMPARE(label->text(), QStringLiteral("Aufnahmedatum:"));
        QVERIFY(label->geometry().left() >= 0);
        QVERIFY(label->fontMetrics().horizontalAdvance(label->text()) <= label->contentsRect().width());
        auto* edit = FSummary->findChild<QWidget*>(QStringLiteral("Edit_DateTime"));
        QVERIFY(label->geometry().right() < edit->geometry().left());
        // The fields still end before the thumbnail's frame.
        QVERIFY(edit->geometry().right() < 398);
    }
};

}  // namespace lumivo::app::test

namespace {

// Fontconfig sees only the named files (and the system's rules for them), and no user fonts.
bool UseOnlyFonts(const QTemporaryDir& folder, const QString& files) {
    const QDir dir(folder.path());
    if (!dir.mkpath(QStringLiteral("fonts")) || !dir.mkpath(QStringLiteral("home"))) return false;
    for (const QString& file : files.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (!QFile::copy(file, dir.filePath(QStringLiteral("fonts/") + QFileInfo(file).fileName())))
            return false;
    }
    QFile config(dir.filePath(QStringLiteral("fonts.conf")));
    if (!config.open(QIODevice::WriteOnly)) return false;
    config.write(
        QStringLiteral("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
                       "<fontconfig>\n  <include ignore_missing=\"yes\">/etc/fonts/conf.d</include>\n"
                       "  <dir>%1</dir>\n  <cachedir>%2</cachedir>\n</fontconfig>\n")
            .arg(dir.filePath(QStringLiteral("fonts")), dir.filePath(QStringLiteral("cache")))
            .toUtf8());
    config.close();
    qputenv("FONTCONFIG_FILE", QFile::encodeName(config.fileName()));
    qputenv("HOME", QFile::encodeName(dir.filePath(QStringLiteral("home"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath(QStringLiteral("home"))));
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QTemporaryDir folder;
    const QString files = qEnvironmentVariable("LUMIVO_TEST_FONT_FILES");
    if (!files.isEmpty() && (!folder.isValid() || !UseOnlyFonts(folder, files))) {
        std::fprintf(stderr, "cannot set up the fonts %s\n", qPrintable(files));
        return 1;
    }
    QApplication application(argc, argv);
    lumivo::app::InitResources();
    lumivo::app::ApplyCarbonStyle(application);
    lumivo::app::UseProgramFonts();
    lumivo::app::test::TFontFitTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "font_fit_test.moc"
