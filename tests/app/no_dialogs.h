// Dialogs that answer nothing and show nothing: for tests that only look at the windows.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "app/user_dialogs.h"

namespace lumivo::app::test {

class TNoDialogs : public IUserDialogs {
public:
    std::optional<QString> ChooseFile(QWidget*, const QString&, const QString&, const QString&) override {
        return std::nullopt;
    }
    std::optional<QStringList> ChooseFiles(QWidget*, const QString&, const QString&,
                                           const QString&) override {
        return std::nullopt;
    }
    void ShowMessage(QWidget*, const QString&, TMessageIcon) override {}
    void ShowFileList(QWidget*, const QString&, const std::vector<TFileNote>&, TMessageIcon) override {}
};

}  // namespace lumivo::app::test
