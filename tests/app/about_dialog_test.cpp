/*
 * Qt Test cases for TAboutDialog: where its named controls sit and how wide single-line labels
 * grow, that no two controls overlap, its texts and fonts, the link labels' defaults, hover
 * underlining, what a click opens, and closing by keys and by the OK button. init swaps
 * TLinkLabel::UrlOpener for a lambda that only records into FOpened, and cleanup puts the saved
 * opener back, so each test sees only the URLs it opened and nothing is handed to the system.
 * Every test builds its own parentless dialog. RunAboutDialogTests runs the whole class through
 * QTest::qExec, and the moc include at the end supplies the meta-object for this Q_OBJECT class.
 */
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <vector>

#include "app/about_dialog.h"
#include "app/font_fit.h"
#include "app/link_label.h"
#include "app/maker_settings.h"
#include "lumivo_version.h"
#include "widget_tests.h"

namespace lumivo::app::test {

namespace {

// Counts the font changes a widget goes through.
class TFontChangeCounter : public QObject {
public:
    // FontChange events seen since the filter was installed; nothing resets it, so a fresh counter
    // is needed per widget.
    int Count = 0;

protected:
    // Only counts: the base implementation returns false, so the event still reaches the watched
    // widget.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FontChange) ++Count;
        return QObject::eventFilter(watched, event);
    }
};

void MoveOver(QWidget* widget, QPoint at) {
    // A pure hover move with no button held; the global position is mapped from the local one so
    // both agree.
    QMouseEvent move(QEvent::MouseMove, QPointF(at), widget->mapToGlobal(QPointF(at)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    // sendEvent delivers synchronously, so the link's hover state is already updated when this
    // returns.
    QCoreApplication::sendEvent(widget, &move);
}

void Leave(QWidget* widget) {
    // A synthesized Leave; the real pointer does not move.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(widget, &leave);
}

TLinkLabel* Link(QDialog& dialog, const char* name) {
    // Looks the label up by object name; the result is null when no such TLinkLabel exists, which
    // the tests check or rely on.
    return dialog.findChild<TLinkLabel*>(QString::fromLatin1(name));
}

// Expected texts come from the maker settings constants, so the tests follow the settings instead
// of repeating them.
QString MailAddress() {
    return QString::fromUtf8(MakerMailAddress);
}
QString WebAddress() {
    return QString::fromUtf8(MakerWebAddress);
}

}  // namespace

class TAboutDialogTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test function, so FOpened never carries URLs over from an earlier test.
    void init() {
        FOpened.clear();
        FSavedOpener = TLinkLabel::UrlOpener;
        // Nothing leaves the test for a browser or a mail program.
        TLinkLabel::UrlOpener = [this](const QUrl& url) {
            FOpened.push_back(url);
            return true;
        };
    }
    // Restores the opener saved in init after every test function.
    void cleanup() { TLinkLabel::UrlOpener = FSavedOpener; }

    // Single-line labels are as wide as their text needs, at least their place's width, and keep
    // the side they are aligned to; the addresses are settings and need more than their places.
    void ControlsAtTheirPlaces_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("place");
        // Each row is an object name and its place as x, y, width, height.
        QTest::newRow("title") << "Label1" << QRect(16, 16, 165, 33);
        QTest::newRow("freeware") << "Label2" << QRect(195, 29, 75, 16);
        QTest::newRow("version") << "Label_Version" << QRect(16, 55, 76, 16);
        QTest::newRow("systems") << "Label_BS" << QRect(256, 55, 152, 16);
        QTest::newRow("terms of use") << "Label_Lizenz" << QRect(16, 80, 392, 37);
        QTest::newRow("disclaimer") << "Label3" << QRect(16, 120, 400, 50);
        QTest::newRow("mail caption") << "Label4" << QRect(16, 182, 41, 16);
        QTest::newRow("mail") << "NoxMailLabel1" << QRect(62, 182, 101, 16);
        QTest::newRow("internet caption") << "Label5" << QRect(16, 201, 47, 16);
        QTest::newRow("web") << "NoxUrlLabel1" << QRect(68, 201, 128, 16);
        QTest::newRow("OK") << "Button_OK" << QRect(336, 198, 72, 25);
        QTest::newRow("copyright") << "Label_Copyright" << QRect(136, 235, 149, 14);
        QTest::newRow("closing line") << "Label6" << QRect(152, 250, 118, 14);
    }
    void ControlsAtTheirPlaces() {
        QFETCH(QString, name);
        QFETCH(QRect, place);
        TAboutDialog dialog(nullptr);
        auto* control = dialog.findChild<QWidget*>(name);
        QVERIFY(control != nullptr);
        const QRect at = control->geometry();
        auto* label = qobject_cast<QLabel*>(control);
        // Controls that are not labels, such as the OK button, must sit exactly at their place.
        if (label == nullptr) {
            QCOMPARE(at, place);
            return;
        }
        // Wrapped labels keep their place exactly, and their text laid out within that size must
        // fit both its width and its height.
        if (label->wordWrap()) {
            QCOMPARE(at, place);
            const QRect needed = label->fontMetrics().boundingRect(QRect(QPoint(0, 0), place.size()),
                                                                   Qt::TextWordWrap, label->text());
            QVERIFY2(needed.width() <= place.width() && needed.height() <= place.height(),
                     qPrintable(label->text()));
            return;
        }
        // The label's own size hint rounds the text's extent up, so the advance alone can be a
        // pixel short of what it draws.
        const int needed =
            std::max(label->fontMetrics().horizontalAdvance(label->text()), label->sizeHint().width());
        // A single line must fit the place's height whether or not it fits its width.
        QVERIFY2(label->fontMetrics().height() <= place.height(), qPrintable(label->text()));
        if (needed <= place.width()) {
            QCOMPARE(at, place);
            return;
        }
        // A widened label keeps its top and height and takes exactly the needed width, anchored by
        // its alignment: a right-aligned "systems" label at x 256..407 needing 160 pixels spans
        // 248..407.
        QCOMPARE(at.top(), place.top());
        QCOMPARE(at.height(), place.height());
        QCOMPARE(at.width(), needed);
        if (label->alignment() & Qt::AlignRight) {
            QCOMPARE(at.right(), place.right());
        } else if (label->alignment() & Qt::AlignHCenter) {
            // Centring allows one pixel: extra width of 3 cannot be split evenly on both sides, so
            // the centre can shift by one.
            QVERIFY(qAbs(at.center().x() - place.center().x()) <= 1);
        } else {
            QCOMPARE(at.left(), place.left());
        }
        // Even widened, a label must end inside the dialog's 425-pixel width.
        QVERIFY(at.right() < 425);
    }

    void NothingOverlaps() {
        TAboutDialog dialog(nullptr);
        // Direct children only, so the parts inside a control are not compared with each other.
        const QList<QWidget*> controls = dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        for (qsizetype i = 0; i < controls.size(); ++i) {
            // Each control lies inside the dialog, and each pair i < j is checked once for
            // intersection, with both names in the failure message.
            QVERIFY(dialog.rect().contains(controls[i]->geometry()));
            for (qsizetype j = i + 1; j < controls.size(); ++j) {
                QVERIFY2(!controls[i]->geometry().intersects(controls[j]->geometry()),
                         qPrintable(controls[i]->objectName() + QStringLiteral(" / ") +
                                    controls[j]->objectName()));
            }
        }
    }

    // The build's own version on the version's line, whole, between the two texts there.
    void BuildVersionBesideVersion() {
        TAboutDialog dialog(nullptr);
        const auto* build = dialog.findChild<QLabel*>(QStringLiteral("Label_BuildVersion"));
        QVERIFY(build != nullptr);
        // The text is "Build " followed by the build's version string.
        QCOMPARE(build->text(), QStringLiteral("Build ") + QString::fromUtf8(lumivo::Version));
        const QRect at = build->geometry();
        const QRect version = dialog.findChild<QLabel*>(QStringLiteral("Label_Version"))->geometry();
        const QRect systems = dialog.findChild<QLabel*>(QStringLiteral("Label_BS"))->geometry();
        QCOMPARE(at.top(), version.top());
        QCOMPARE(at.height(), version.height());
        // Strictly between the version label's right edge and the systems label's left edge; the
        // message shows the four edges on failure.
        QVERIFY2(at.left() > version.right() && at.right() < systems.left(),
                 qPrintable(QStringLiteral("%1..%2 between %3 and %4")
                                .arg(at.left())
                                .arg(at.right())
                                .arg(version.right())
                                .arg(systems.left())));
        // At least the width NeededWidth gives for the label, so its text is not cut.
        QVERIFY(at.width() >= NeededWidth(*build));
        QVERIFY(!build->isHidden());
    }

    void Texts() {
        TAboutDialog dialog(nullptr);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Information"));
        // A fixed size of 425 x 273, with minimum equal to maximum, so the dialog cannot be
        // resized.
        QCOMPARE(dialog.size(), QSize(425, 273));
        QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
        QCOMPARE(dialog.font().pixelSize(), 13);
        const auto text = [&](const char* name) {
            return dialog.findChild<QLabel*>(QString::fromLatin1(name))->text();
        };
        QCOMPARE(text("Label1"), QStringLiteral("Lumivo"));
        QCOMPARE(text("Label2"), QStringLiteral("FREEWARE"));
        QCOMPARE(text("Label_Version"), QStringLiteral("Version 1.2.2"));
        QCOMPARE(text("Label_BS"), QStringLiteral("Für Linux (Qt 6)"));
        QCOMPARE(text("Label4"), QStringLiteral("E-Mail:"));
        QCOMPARE(text("Label5"), QStringLiteral("Internet:"));
        QVERIFY(text("Label3").contains(QString::fromUtf8(MakerName)));
        QVERIFY(text("Label_Copyright").contains(QString::fromUtf8(MakerName)));
        QVERIFY(dialog.findChild<QLabel*>(QStringLiteral("Label_BS"))->alignment() & Qt::AlignRight);

        const QFont title = dialog.findChild<QLabel*>(QStringLiteral("Label1"))->font();
        QCOMPARE(title.pixelSize(), 24);
        // Accepts either a resolved bold font or a resolved family named Arial Black.
        QVERIFY(QFontInfo(title).bold() || QFontInfo(title).family() == QStringLiteral("Arial Black"));
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("Label_Copyright"))->font().pixelSize(), 11);
        QVERIFY(dialog.findChild<QPushButton*>(QStringLiteral("Button_OK"))->isDefault());
    }

    void LinkDefaults_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<QString>("target");
        // The mail link's target is "mailto:" followed by the address, the web link's target is
        // the address itself, and the hint is the tool tip.
        QTest::newRow("mail") << "NoxMailLabel1" << MailAddress() << "Nachricht an Quorbel..."
                              << QStringLiteral("mailto:") + MailAddress();
        QTest::newRow("web") << "NoxUrlLabel1" << WebAddress() << "Quorbel-Online..." << WebAddress();
    }
    void LinkDefaults() {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QString, hint);
        QFETCH(QString, target);
        TAboutDialog dialog(nullptr);
        TLinkLabel* link = Link(dialog, qPrintable(name));
        QVERIFY(link != nullptr);
        QCOMPARE(link->text(), caption);
        QCOMPARE(link->toolTip(), hint);
        QCOMPARE(link->Target(), target);
        QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);
        QVERIFY(!link->font().underline());
        // The link colour must have blue as its strongest channel; its name is printed on failure.
        const QColor colour = link->palette().color(link->foregroundRole());
        QVERIFY2(colour.blue() > colour.red() && colour.blue() > colour.green(), qPrintable(colour.name()));
    }

    void HoverUnderlinesOnce() {
        TAboutDialog dialog(nullptr);
        TLinkLabel* link = Link(dialog, "NoxUrlLabel1");
        // Installed after the dialog is built, so font changes made while building it are not
        // counted.
        TFontChangeCounter changes;
        link->installEventFilter(&changes);

        // Four moves over the link underline it with a single font change, not one per move.
        for (int x : {2, 5, 9, 20}) MoveOver(link, QPoint(x, 8));
        QVERIFY(link->Over());
        QVERIFY(link->font().underline());
        QCOMPARE(changes.Count, 1);

        // Leaving removes the underline, the second font change.
        Leave(link);
        QVERIFY(!link->Over());
        QVERIFY(!link->font().underline());
        QCOMPARE(changes.Count, 2);
        // A second leave finds nothing to restore.
        Leave(link);
        QCOMPARE(changes.Count, 2);

        // Coming back underlines again, once for two moves, making three changes in all.
        MoveOver(link, QPoint(4, 4));
        MoveOver(link, QPoint(6, 4));
        QVERIFY(link->font().underline());
        QCOMPARE(changes.Count, 3);
    }

    void ClickOpensTarget_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QUrl>("opened");
        QTest::newRow("mail") << "NoxMailLabel1" << QUrl(QStringLiteral("mailto:") + MailAddress());
        QTest::newRow("web") << "NoxUrlLabel1" << QUrl(WebAddress());
    }
    void ClickOpensTarget() {
        QFETCH(QString, name);
        QFETCH(QUrl, opened);
        TAboutDialog dialog(nullptr);
        TLinkLabel* link = Link(dialog, qPrintable(name));
        int clicks = 0;
        // The clicked signal is counted separately from the opener, so the test proves both the
        // signal and the opened URL.
        connect(link, &TLinkLabel::clicked, this, [&] { ++clicks; });
        QTest::mouseClick(link, Qt::LeftButton);
        QCOMPARE(clicks, 1);
        // Exactly one URL, the target, went through the replaced opener.
        QCOMPARE(FOpened, std::vector<QUrl>{opened});
        // For a mailto URL the address is its path, so the target parses as intended.
        if (opened.scheme() == QStringLiteral("mailto")) QCOMPARE(opened.path(), MailAddress());
    }

    void ReleaseElsewhereOpensNothing() {
        TAboutDialog dialog(nullptr);
        TLinkLabel* link = Link(dialog, "NoxUrlLabel1");
        QTest::mousePress(link, Qt::LeftButton, {}, QPoint(5, 5));
        // Released 30 pixels past the label's right edge, outside it, after a press inside.
        QTest::mouseRelease(link, Qt::LeftButton, {}, QPoint(link->width() + 30, 5));
        QVERIFY(FOpened.empty());
        // Another button does not count as a click either.
        QTest::mouseClick(link, Qt::RightButton);
        QVERIFY(FOpened.empty());
    }

    void KeysClose_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("result");
        QTest::newRow("Escape") << int(Qt::Key_Escape) << int(QDialog::Rejected);
        QTest::newRow("Return") << int(Qt::Key_Return) << int(QDialog::Accepted);
    }
    void KeysClose() {
        QFETCH(int, key);
        QFETCH(int, result);
        TAboutDialog dialog(nullptr);
        // Set to -1 first, so the check proves the key set the result rather than a default;
        // Rejected alone would equal the initial value.
        dialog.setResult(-1);
        // Shown so the key reaches the dialog and the visibility check means something.
        dialog.show();
        QTest::keyClick(&dialog, static_cast<Qt::Key>(key));
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), result);
    }

    void OkButtonCloses() {
        TAboutDialog dialog(nullptr);
        dialog.show();
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("Button_OK")), Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // Closing by OK opens no link.
        QVERIFY(FOpened.empty());
    }

private:
    // URLs the replacement opener received, in order.
    std::vector<QUrl> FOpened;
    // The opener that was in place before init, put back by cleanup.
    TLinkLabel::TUrlOpener FSavedOpener;
};

int RunAboutDialogTests(int argc, char** argv) {
    // qExec runs every private slot as a test, with init and cleanup around each, and returns the
    // number of failures.
    TAboutDialogTest test;
    return QTest::qExec(&test, argc, argv);
}

}  // namespace lumivo::app::test

#include "about_dialog_test.moc"
