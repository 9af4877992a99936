#include "app/font_fit.h"

#include <QLabel>
#include <QWidget>
#include <algorithm>

namespace lumivo::app {

namespace {

// Moves the window's controls whose top is at or below the line down by the amount.
void MoveDownFrom(QWidget& window, int line, int amount) {
    for (QObject* child : window.children()) {
        auto* control = qobject_cast<QWidget*>(child);
        if (control == nullptr || control->isWindow() || control->y() < line) continue;
        control->move(control->x(), control->y() + amount);
    }
    window.setFixedSize(window.width(), window.height() + amount);
}

}  // namespace

int NeededWidth(const QLabel& label) {
    // The label's own size hint rounds the text's extent up; the advance alone can be a pixel short.
    return std::max(label.fontMetrics().horizontalAdvance(label.text()), label.sizeHint().width());
}

int NeededHeight(const QLabel& label) {
    return label.heightForWidth(label.width());
}

void GrowToText(std::initializer_list<QLabel*> row, QWidget& window) {
    int extra = 0;
    int below = 0;
    for (const QLabel* label : row) {
        extra = std::max(extra, NeededHeight(*label) - label->height());
        below = std::max(below, label->y() + label->height());
    }
    if (extra <= 0) return;
    MoveDownFrom(window, below, extra);
    for (QLabel* label : row) label->resize(label->width(), label->height() + extra);
}

}  // namespace lumivo::app
