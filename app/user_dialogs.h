// The file dialogs and message boxes of the program, behind an interface the tests replace.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class QWidget;

namespace lumivo::app {

// The icon of a message box; its caption follows from it.
enum class TMessageIcon { Error = 16, Question = 32, Warning = 48, Information = 64 };

// "Fehlermeldung", "Bestätigung", "Hinweis", "Information"; empty for anything else.
QString MessageCaption(int iconFlag);

// A file a message names, with what became of it.
struct TFileNote {
    QString FileName;
    QString Note;
    bool operator==(const TFileNote&) const = default;
};

class IUserDialogs {
public:
    virtual ~IUserDialogs() = default;
    // Nothing when the user cancels.
    virtual std::optional<QString> ChooseFile(QWidget* parent, const QString& title, const QString& filter,
                                              const QString& folder) = 0;
    virtual std::optional<QStringList> ChooseFiles(QWidget* parent, const QString& title,
                                                   const QString& filter, const QString& folder) = 0;
    virtual void ShowMessage(QWidget* parent, const QString& text, TMessageIcon icon) = 0;
    // A message with the files it is about listed below its text, scrollable when long.
    virtual void ShowFileList(QWidget* parent, const QString& text, const std::vector<TFileNote>& files,
                              TMessageIcon icon) = 0;
};

// The real dialogs: non-native file dialogs with a picture preview, Qt message boxes, and a
// message box of its own for a list of files.
class TQtUserDialogs : public IUserDialogs {
public:
    std::optional<QString> ChooseFile(QWidget* parent, const QString& title, const QString& filter,
                                      const QString& folder) override;
    std::optional<QStringList> ChooseFiles(QWidget* parent, const QString& title, const QString& filter,
                                           const QString& folder) override;
    void ShowMessage(QWidget* parent, const QString& text, TMessageIcon icon) override;
    void ShowFileList(QWidget* parent, const QString& text, const std::vector<TFileNote>& files,
                      TMessageIcon icon) override;
};

}  // namespace lumivo::app
