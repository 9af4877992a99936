/*
 * Builds the fixed-layout main window and drives the restore from it. The constructor places every
 * control at a fixed spot, lets GrowToText make room for a wider font, wires the buttons and
 * creates the TRestoreRun, whose Progress and Finished signals feed RunProgress and RunEnded. The
 * source and destinations come from the dialogs interface or from drops and are kept in
 * FSourceFile and FDestFilesList. A write first reads the source's metadata into FExifData;
 * StartRun then disables the buttons and sets the busy cursor until RunEnded undoes both and
 * reports. Slots run through Guarded, and while a run goes on, closing and drops are refused.
 */
#include "app/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QScreen>
#include <QSvgRenderer>
#include <QToolButton>
#include <algorithm>
#include <exception>
#include <thread>

#include "app/about_dialog.h"
#include "app/exif_summary_dialog.h"
#include "app/font_fit.h"
#include "app/maker_settings.h"
#include "app/restore_run.h"
#include "app/run_report.h"
#include "app/smooth_image.h"
#include "exif/platform/file_stream.h"
#include "exif/restore/restore_engine.h"

namespace lumivo::app {

namespace {

const QString ChooseTitle = QStringLiteral("Datei wählen...");
const QString JpegFilter = QStringLiteral("JPEG Image (*.jpg)");
// Every picture the program writes into, by DestinationExtensions.
QString DestinationFilter() {
    // With the extensions ".jpg" and ".jpeg" this gives "Image Files (*.jpg *.jpeg)".
    QStringList patterns;
    for (const QString& extension : DestinationExtensions) patterns << QLatin1Char('*') + extension;
    return QStringLiteral("Image Files (%1)").arg(patterns.join(QLatin1Char(' ')));
}

// The folder part of a path, with its trailing delimiter; empty without one.
QString FolderOf(const QString& fileName) {
    // lastIndexOf gives -1 without a slash, so left(0) is empty; "/pics/b.jpg" gives "/pics/".
    return fileName.left(fileName.lastIndexOf('/') + 1);
}

// The exif library takes std::string paths, so the name is put in the file system's encoding to
// open the same file Qt names.
std::string LocalName(const QString& fileName) {
    return QFile::encodeName(fileName).toStdString();
}

QToolButton* MakeButton(QWidget* parent, const char* name, QRect geometry, const QString& hint) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setGeometry(geometry);
    button->setToolTip(hint);
    button->setAutoRaise(true);
    button->setCursor(Qt::ArrowCursor);
    return button;
}

QToolButton* MakeGlyphButton(QWidget* parent, const char* name, QRect geometry, const QString& hint,
                             const char* glyph, QSize glyphSize) {
    QToolButton* button = MakeButton(parent, name, geometry, hint);
    button->setIcon(QIcon(glyph));
    button->setIconSize(glyphSize);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    return button;
}

QLineEdit* MakeFileEdit(QWidget* parent, const char* name, QRect geometry) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setGeometry(geometry);
    // The fields only show the chosen names; UseSourceFile and UseDestFiles set their text.
    edit->setReadOnly(true);
    edit->setFocusPolicy(Qt::NoFocus);
    return edit;
}

QLabel* MakeLabel(QWidget* parent, const char* name, QRect geometry, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setGeometry(geometry);
    // Word wrap is needed for heightForWidth, which GrowToText uses to measure the two hint
    // labels.
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

TSmoothImage* MakePreview(QWidget* parent, const char* name, QRect geometry) {
    auto* image = new TSmoothImage(parent);
    image->setObjectName(name);
    image->setGeometry(geometry);
    image->SetCenter(true);
    image->SetProportional(true);
    image->SetStretch(true);
    image->SetBrushColor(Qt::black);
    return image;
}

QPixmap RenderSvg(const QString& fileName, QSize size, qreal pixelRatio) {
    // The pixmap is sized in device pixels: at ratio 2 the 33x33 logo gets 66x66 pixels, drawn at
    // 33x33 logical and sharp. An invalid SVG leaves it transparent.
    QPixmap pixmap(size * pixelRatio);
    pixmap.setDevicePixelRatio(pixelRatio);
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(fileName);
    if (renderer.isValid()) {
        QPainter painter(&pixmap);
        renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    }
    return pixmap;
}

}  // namespace

// These hints give a title, system menu, minimize and close, but no maximize button, which suits
// the fixed size. hardware_concurrency may report 0, so FJobs is at least 1.
TMainWindow::TMainWindow(IUserDialogs& dialogs, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      FDialogs(dialogs),
      FUrlOpener([](const QUrl& url) { QDesktopServices::openUrl(url); }),
      FJobs(std::max(1u, std::thread::hardware_concurrency())) {
    setObjectName("Form_Lumivo");
    setWindowTitle(QStringLiteral("Lumivo") + QString::fromUtf8(MakerNotice));
    setWindowIcon(QIcon(":/icons/lumivo.svg"));
    // The style hint lets a substitute for a missing Arial still be sans serif; the 13-pixel size
    // matches the fixed geometry below.
    QFont font(QStringLiteral("Arial"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(13);
    setFont(font);
    // Set before CreateControls, because GrowToText adds to this height.
    setFixedSize(ClientWidth, ClientHeight);

    CreateControls();

    // The lambda drops Progress's fourth argument, which RunProgress does not take.
    FRun = new TRestoreRun(this);
    connect(FRun, &TRestoreRun::Progress, this, [this](int done, int total, const QString& fileName, bool) {
        RunProgress(done, total, fileName);
    });
    connect(FRun, &TRestoreRun::Finished, this, &TMainWindow::RunEnded);
}

TMainWindow::~TMainWindow() {
    // Closed in the middle of a run (the program ending): the busy cursor is the run's to undo.
    if (RunGoingOn()) QApplication::restoreOverrideCursor();
}

void TMainWindow::CreateControls() {
    Image_Source = MakePreview(this, "Image_Source", {16, 16, 240, 180});
    Image_Dest = MakePreview(this, "Image_Dest", {322, 16, 240, 180});

    Button_Write = MakeGlyphButton(this, "Button_Write", {268, 56, 40, 97},
                                   QStringLiteral("EXIF-Daten in die Zieldatei(en) schreiben"),
                                   ":/icons/glyph_write.svg", {32, 80});

    // Label1 and Label2 share the row at y 210 with height 41, so GrowToText moves everything at y
    // 251 or lower: the file fields and their buttons, the logo, the progress bar and the bottom
    // buttons.
    Label1 = MakeLabel(
        this, "Label1", {16, 210, 242, 41},
        QStringLiteral("1. Wählen Sie die Quelldatei, aus der die EXIF-Daten gelesen werden sollen."));
    Label2 = MakeLabel(
        this, "Label2", {322, 210, 245, 41},
        QStringLiteral("2. Wählen Sie die Zieldatei(en), in die die EXIF-Daten geschrieben werden sollen."));

    Edit_SourceFile = MakeFileEdit(this, "Edit_SourceFile", {16, 257, 208, 24});
    Button_SourceFile =
        MakeGlyphButton(this, "Button_SourceFile", {228, 256, 28, 26}, QStringLiteral("Quelldatei wählen"),
                        ":/icons/glyph_open.svg", {20, 18});
    Edit_DestFile = MakeFileEdit(this, "Edit_DestFile", {322, 257, 208, 24});
    Button_DestFile =
        MakeGlyphButton(this, "Button_DestFile", {534, 256, 28, 26}, QStringLiteral("Zieldatei(en) wählen"),
                        ":/icons/glyph_open.svg", {20, 18});

    // A plain label, not a button: its click reaches eventFilter, which opens the maker's web
    // address.
    Image_Logo = new QLabel(this);
    Image_Logo->setObjectName("Image_Logo");
    Image_Logo->setGeometry(16, 312, 33, 33);
    Image_Logo->setPixmap(RenderSvg(":/icons/logo.svg", {33, 33}, devicePixelRatioF()));
    Image_Logo->setCursor(Qt::PointingHandCursor);
    Image_Logo->setToolTip(QStringLiteral("Quorbel-Online"));
    Image_Logo->installEventFilter(this);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName("ProgressBar1");
    ProgressBar1->setGeometry(72, 320, 225, 17);
    ProgressBar1->setTextVisible(false);
    // Shown only from StartRun to RunEnded.
    ProgressBar1->hide();

    Button_ShowEXIF =
        MakeButton(this, "Button_ShowEXIF", {322, 312, 89, 33}, QStringLiteral("EXIF-Daten der Quelldatei"));
    Button_ShowEXIF->setText(QStringLiteral("EXIF-Daten"));
    SpeedButton1 =
        MakeButton(this, "SpeedButton1", {417, 312, 49, 33}, QStringLiteral("Informationen zum Programm"));
    SpeedButton1->setText(QStringLiteral("Info"));
    Button_Close = MakeGlyphButton(this, "Button_Close", {472, 312, 90, 33},
                                   QStringLiteral("Programm beenden"), ":/icons/glyph_close.svg", {20, 20});
    Button_Close->setText(QStringLiteral("Beenden"));
    Button_Close->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);

    // A font wider than Arial needs a third line for the two hints.
    GrowToText({Label1, Label2}, *this);

    // The previews and file fields take pictures dragged from a file manager.
    for (QWidget* control :
         std::initializer_list<QWidget*>{Image_Source, Edit_SourceFile, Image_Dest, Edit_DestFile}) {
        control->setAcceptDrops(true);
        // eventFilter answers their drag events itself and returns true, so these never reach the
        // controls' own handlers.
        control->installEventFilter(this);
    }

    connect(Button_SourceFile, &QToolButton::clicked, this, &TMainWindow::SourceFileClicked);
    connect(Button_DestFile, &QToolButton::clicked, this, &TMainWindow::DestFileClicked);
    connect(Button_Write, &QToolButton::clicked, this, &TMainWindow::WriteClicked);
    connect(Button_ShowEXIF, &QToolButton::clicked, this, &TMainWindow::ShowExifClicked);
    connect(SpeedButton1, &QToolButton::clicked, this, &TMainWindow::InfoClicked);
    // Goes through closeEvent, which refuses to close during a run.
    connect(Button_Close, &QToolButton::clicked, this, &QWidget::close);
}

bool TMainWindow::RunGoingOn() const {
    return FRun->Running();
}

const std::vector<TRestoreResult>& TMainWindow::RunResults() const {
    return FRun->Results();
}

void TMainWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Centred only on the first show, so showing the window again keeps where the user moved it.
    if (FCentered) return;
    FCentered = true;
    if (QScreen* screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        // An available area of 1920x1040 at the origin has its centre at (959, 519); minus half of
        // 577x362 this places the window at (671, 338).
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
}

void TMainWindow::closeEvent(QCloseEvent* event) {
    // Ending the program in the middle of a run would make it wait for the run unseen.
    if (RunGoingOn()) {
        // The button is disabled during a run, but the title bar's close and the test timer still
        // arrive here.
        event->ignore();
        return;
    }
    event->accept();
}

bool TMainWindow::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            if (const std::optional<TDropTarget> target = DropTargetOf(watched)) {
                HandleDrag(*target, static_cast<QDropEvent*>(event));
                return true;
            }
            break;
        // Not consumed: it only drops the cached files, so the next enter reads them afresh.
        case QEvent::DragLeave:
            FDragTarget.reset();
            FDragFiles.clear();
            break;
        default:
            break;
    }
    if (watched == Image_Logo && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // Opens the address only when the left button is released inside the logo, so moving away
        // before releasing cancels the click.
        if (mouse->button() == Qt::LeftButton && Image_Logo->rect().contains(mouse->position().toPoint())) {
            FUrlOpener(QUrl(QString::fromUtf8(MakerWebAddress)));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

std::optional<TDropTarget> TMainWindow::DropTargetOf(const QObject* control) const {
    if (control == Image_Source || control == Edit_SourceFile) return TDropTarget::Source;
    if (control == Image_Dest || control == Edit_DestFile) return TDropTarget::Destinations;
    return std::nullopt;
}

void TMainWindow::HandleDrag(TDropTarget target, QDropEvent* event) {
    // Disabled buttons refuse drops too, for example on the destinations while their file dialog
    // is open.
    const QToolButton* button = target == TDropTarget::Source ? Button_SourceFile : Button_DestFile;
    const Qt::DropAction action = TakingAction(event->possibleActions());
    // Enter and drop always read the files; a move reuses them unless it comes over the other
    // target.
    if (event->type() != QEvent::DragMove || FDragTarget != target) {
        // A drop looks at the files once more: the drag may have taken a while.
        FDragTarget = target;
        // Without mime data the list is empty, and the drag is refused below.
        FDragFiles = event->mimeData() != nullptr ? DroppedFiles(*event->mimeData(), target) : QStringList();
    }
    if (RunGoingOn() || !button->isEnabled() || action == Qt::IgnoreAction || FDragFiles.isEmpty()) {
        // A refused enter shows the no-drop cursor for as long as the drag stays over the control.
        event->ignore();
        return;
    }
    event->setDropAction(action);
    event->accept();
    if (event->type() != QEvent::Drop) return;

    // Copied before the members are cleared, because the queued lambda runs later.
    const QStringList files = FDragFiles;
    FDragTarget.reset();
    FDragFiles.clear();
    // Taken once the drop has been answered: a message about a preview must not keep the
    // dragging program waiting for it.
    QMetaObject::invokeMethod(
        this,
        [this, target, files] {
            // A run may have started between the drop and this queued call.
            if (RunGoingOn()) return;
            Guarded([&] {
                if (target == TDropTarget::Source) {
                    // The source is a single file, so only the first dropped file is taken.
                    UseSourceFile(files.first());
                } else {
                    UseDestFiles(files);
                }
            });
        },
        Qt::QueuedConnection);
}

void TMainWindow::Guarded(const std::function<void()>& action) {
    // An exception must not leave a slot: Qt's event loop does not pass them on.
    try {
        action();
    } catch (const std::exception& e) {
        // e.what() is taken in the local 8-bit encoding.
        ShowError(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        ShowError(QStringLiteral("Unbekannter Fehler"));
    }
}

void TMainWindow::ShowMessage(const QString& text, TMessageIcon icon) {
    FDialogs.ShowMessage(this, text, icon);
}

void TMainWindow::ShowError(const QString& text) {
    ShowMessage(text, TMessageIcon::Error);
}

void TMainWindow::SetButtonsEnabled(bool enabled) {
    for (QToolButton* button :
         {Button_Write, Button_SourceFile, Button_DestFile, Button_ShowEXIF, Button_Close})
        button->setEnabled(enabled);
}

void TMainWindow::Preview(TSmoothImage* image, const QString& fileName) {
    // A missing file clears the preview without a message; only a file that exists but cannot be
    // loaded is reported.
    if (!QFileInfo(fileName).isFile()) {
        image->ClearPicture();
        return;
    }
    if (!image->LoadPicture(fileName))
        ShowError(QStringLiteral("Das Bild \"%1\" kann nicht angezeigt werden.").arg(fileName));
}

void TMainWindow::SourceFileClicked() {
    Guarded([this] { SelectSourceFile(); });
}

bool TMainWindow::SelectSourceFile() {
    // The chooser opens in the folder of the last source.
    const std::optional<QString> chosen = FDialogs.ChooseFile(this, ChooseTitle, JpegFilter, FSourcePath);
    if (!chosen) return false;
    UseSourceFile(*chosen);
    return true;
}

void TMainWindow::UseSourceFile(const QString& fileName) {
    FSourcePath = FolderOf(fileName);
    FSourceFile = fileName;
    Edit_SourceFile->setText(QFileInfo(fileName).fileName());
    Edit_SourceFile->setToolTip(fileName);
    Preview(Image_Source, fileName);
}

void TMainWindow::DestFileClicked() {
    // The buttons stay disabled while the modal chooser is open; Guarded catches all errors, so
    // they are always enabled again.
    SetButtonsEnabled(false);
    Guarded([this] { SelectDestFiles(); });
    SetButtonsEnabled(true);
}

bool TMainWindow::SelectDestFiles() {
    const std::optional<QStringList> chosen = FDialogs.ChooseFiles(this, ChooseTitle, DestinationFilter(), FDestPath);
    if (!chosen) return false;
    UseDestFiles(*chosen);
    return true;
}

void TMainWindow::UseDestFiles(const QStringList& fileNames) {
    // An empty list clears the folder and the list but leaves the field and the preview as they
    // were.
    FDestPath = fileNames.isEmpty() ? QString() : FolderOf(fileNames.first());
    FDestFilesList = fileNames;
    if (FDestFilesList.isEmpty()) return;

    const QString& first = FDestFilesList.first();
    if (FDestFilesList.size() == 1) {
        Edit_DestFile->setText(QFileInfo(first).fileName());
        Edit_DestFile->setToolTip(first);
    } else {
        // Three files, for example, show "[3 Zieldateien gewählt]".
        Edit_DestFile->setText(QStringLiteral("[%1 Zieldateien gewählt]").arg(FDestFilesList.size()));
        Edit_DestFile->setToolTip(QStringLiteral("Es wurden mehrere Zieldateien gewählt"));
    }
    Preview(Image_Dest, first);
}

bool TMainWindow::LoadSourceExifData() {
    if (!IsAcceptableJpgFile(FSourceFile)) return false;
    // The container is reused when one exists, and reset on any failure or when empty, so
    // ExifData() is null whenever the source holds nothing usable.
    if (!FExifData) FExifData = std::make_unique<TExifData>();
    try {
        FExifData->LoadFromGraphic(LocalName(FSourceFile));
    } catch (...) {
        // Whatever made the source unreadable, to the user it holds no usable metadata.
        FExifData.reset();
        return false;
    }
    if (FExifData->Empty()) {
        FExifData.reset();
        return false;
    }
    return true;
}

void TMainWindow::WriteClicked() {
    Guarded([this] {
        // The source is checked first, so with neither chosen the user sees the source message.
        if (!LoadSourceExifData()) {
            ShowMessage(QStringLiteral("Die Quelldatei enthält keine EXIF-Daten!"),
                        TMessageIcon::Information);
            return;
        }
        if (FDestFilesList.isEmpty()) {
            ShowMessage(QStringLiteral("Bitte wählen Sie eine oder mehrere Zieldatei(en)!"),
                        TMessageIcon::Information);
            return;
        }
        StartRun();
    });
}

void TMainWindow::StartRun() {
    // The range counts destinations, so done files map one to one onto the bar.
    ProgressBar1->setRange(0, static_cast<int>(FDestFilesList.size()));
    ProgressBar1->setValue(0);
    ProgressBar1->show();
    SetButtonsEnabled(false);
    // Pushed once here and popped once in RunEnded, or in the destructor when the window goes
    // mid-run; the pushes and pops must stay paired.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The engine works on containers of its own loaded from the source file; the window's
    // container stays on this thread.
    FRun->Start(FSourceFile, FDestFilesList, FJobs);
}

void TMainWindow::RunProgress(int done, int, const QString& fileName) {
    // Files finish in any order when several are done at once, so the preview follows the one
    // that just finished. A picture that cannot be shown has failed the run already.
    if (QFileInfo(fileName).isFile()) Image_Dest->LoadPicture(fileName);
    ProgressBar1->setValue(done);
}

void TMainWindow::RunEnded() {
    // After the run, the preview shows the last chosen destination, whatever order the files
    // finished in.
    if (!FDestFilesList.isEmpty() && QFileInfo(FDestFilesList.last()).isFile())
        Image_Dest->LoadPicture(FDestFilesList.last());
    // The window's container keeps the thumbnail of the source's own picture, as after any run.
    // The source may have gone meanwhile; that must not cost the user the run's result.
    QString thumbnailError;
    try {
        if (FExifData) {
            TFileStream picture(LocalName(FSourceFile), fmOpenRead | fmShareDenyWrite);
            FExifData->CreateThumbnail(picture, RestoreThumbnailWidth, RestoreThumbnailHeight);
        }
    } catch (const std::exception& e) {
        thumbnailError = QString::fromLocal8Bit(e.what());
    }
    ProgressBar1->hide();
    // Pairs with setOverrideCursor in StartRun.
    QApplication::restoreOverrideCursor();
    SetButtonsEnabled(true);

    const TRunReport report = MakeRunReport(FRun->Results());
    if (report.Failed.empty()) {
        ShowMessage(report.Text, TMessageIcon::Information);
    } else {
        // Any failed file gets a dialog that lists the failures instead of a plain message.
        FDialogs.ShowFileList(this, report.Text, report.Failed, TMessageIcon::Error);
    }
    // Shown after the run's report, so the run's result comes first.
    if (!thumbnailError.isEmpty()) ShowError(thumbnailError);
    // Emitted only after the message dialogs have returned.
    emit RunFinished();
}

void TMainWindow::ShowExifClicked() {
    Guarded([this] {
        if (LoadSourceExifData()) {
            // The dialog borrows FExifData, which stays alive for the whole of exec.
            TExifSummaryDialog dialog(this, FExifData.get());
            dialog.exec();
        } else {
            ShowMessage(QStringLiteral("Es wurden keine EXIF-Daten gefunden!"), TMessageIcon::Information);
        }
    });
}

void TMainWindow::InfoClicked() {
    Guarded([this] {
        TAboutDialog dialog(this);
        dialog.exec();
    });
}

}  // namespace lumivo::app
