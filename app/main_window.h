// The main window: the source and destination choices with their previews, the restore run, and
// the summary and about boxes.
#pragma once

#include <QStringList>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/dropped_files.h"
#include "app/user_dialogs.h"
#include "exif/model/exif_data.h"
#include "exif/restore/restore_engine.h"

class QDropEvent;
class QLabel;
class QLineEdit;
class QProgressBar;
class QToolButton;

namespace lumivo::app {

class TRestoreRun;
class TSmoothImage;

class TMainWindow : public QWidget {
    Q_OBJECT
public:
    // With Arial's metrics; a wider font makes the window taller.
    static constexpr int ClientWidth = 577, ClientHeight = 362;

    using TUrlOpener = std::function<void(const QUrl&)>;

    // The dialogs are borrowed and must outlive the window.
    explicit TMainWindow(IUserDialogs& dialogs, QWidget* parent = nullptr);
    ~TMainWindow() override;

    // As if the user had chosen the file as the source (a picture opened with the program).
    void UseSourceFile(const QString& fileName);

    // Replaces how the logo opens the maker's web address (the desktop's browser by default).
    void SetUrlOpener(TUrlOpener opener) { FUrlOpener = std::move(opener); }
    // Worker threads of a run; the number of cores unless set.
    void SetJobs(unsigned jobs) { FJobs = jobs; }

    // The metadata held since the last write or summary action; null when none is.
    const TExifData* ExifData() const { return FExifData.get(); }
    const QString& SourceFile() const { return FSourceFile; }
    const QStringList& DestFiles() const { return FDestFilesList; }
    bool RunGoingOn() const;
    // One per destination of the last finished run, in the order chosen.
    const std::vector<TRestoreResult>& RunResults() const;

signals:
    // A restore run and its end-of-run steps are over, its message included.
    void RunFinished();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateControls();
    // Runs an action; errors end it with a message instead of leaving the event loop.
    void Guarded(const std::function<void()>& action);
    void ShowMessage(const QString& text, TMessageIcon icon);
    void ShowError(const QString& text);

    void SourceFileClicked();
    void DestFileClicked();
    void WriteClicked();
    void ShowExifClicked();
    void InfoClicked();

    bool SelectSourceFile();
    bool SelectDestFiles();
    // As the destination dialog's choice of the files; an empty list chooses none.
    void UseDestFiles(const QStringList& fileNames);
    // The choice a drop onto the control makes; none for the other controls.
    std::optional<TDropTarget> DropTargetOf(const QObject* control) const;
    // Drag enter, move and drop alike: taken only when the target's button could be pressed.
    void HandleDrag(TDropTarget target, QDropEvent* event);
    bool LoadSourceExifData();
    void StartRun();
    void RunProgress(int done, int total, const QString& fileName);
    void RunEnded();
    // Loads the file into the preview or clears it; a picture that cannot be loaded is reported.
    void Preview(TSmoothImage* image, const QString& fileName);
    void SetButtonsEnabled(bool enabled);

    IUserDialogs& FDialogs;
    TUrlOpener FUrlOpener;
    unsigned FJobs;

    std::unique_ptr<TExifData> FExifData;
    QString FSourceFile;
    QString FSourcePath;
    QString FDestPath;
    QStringList FDestFilesList;
    TRestoreRun* FRun = nullptr;
    // What the drag now over the window would give its target, found when it entered the target,
    // so that the files are not looked at again on every move of the mouse.
    std::optional<TDropTarget> FDragTarget;
    QStringList FDragFiles;
    bool FCentered = false;

    TSmoothImage* Image_Source = nullptr;
    TSmoothImage* Image_Dest = nullptr;
    QToolButton* Button_Write = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* Edit_SourceFile = nullptr;
    QToolButton* Button_SourceFile = nullptr;
    QLineEdit* Edit_DestFile = nullptr;
    QToolButton* Button_DestFile = nullptr;
    QLabel* Image_Logo = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QToolButton* Button_ShowEXIF = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QToolButton* Button_Close = nullptr;
};

}  // namespace lumivo::app
