// Fixed layouts that still fit the font in use. The places are those of the windows drawn for
// Arial; a wider font (DejaVu Sans where Arial and its metric twin are missing) gets more room
// instead of cut texts.
#pragma once

#include <initializer_list>

class QLabel;
class QWidget;

namespace lumivo::app {

// The width a one-line label needs for its whole text, as the label lays it out.
int NeededWidth(const QLabel& label);
// The height a word-wrapped label needs for its text at its present width.
int NeededHeight(const QLabel& label);

// Makes word-wrapped labels side by side on one row (or one alone) as tall as the tallest text
// needs; the window's other controls below the row move down by as much and the fixed-size window
// grows by it. Nothing moves when the texts fit.
void GrowToText(std::initializer_list<QLabel*> row, QWidget& window);

}  // namespace lumivo::app
