// The about box: name, version, terms of use, disclaimer and the maker's mail and web links.
#pragma once

#include <QDialog>

namespace lumivo::app {

class TAboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit TAboutDialog(QWidget* parent);
};

}  // namespace lumivo::app
