// The drawn icons as they were drawn with the application font at 11 px, bold: the generator
// of the program's letter data and the test that checks that data both draw them here.
#pragma once

#include <QColor>
#include <QImage>

namespace iconletters {

// The whole 16 x 16 icon: the rounded box in `colour` with `letter` in white.
QImage drawnWithFont(const QColor& colour, char letter);

// `letter` alone, white on a transparent 16 x 16 box: its alpha is the letter's coverage.
QImage letterWithFont(char letter);

} // namespace iconletters
