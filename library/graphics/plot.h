// The plot of a list of x/y points on the canvas: circles, optionally joined by lines, scaled
// into a rectangle of pixels. The brush colour the plot leaves on the canvas is remembered
// for the whole run: it starts white and changes whenever the options give "BrushColor".
#pragma once

#include "library/graphics/canvas.h"
#include "library/strings/str_basics.h"
#include "platform/line_list.h"

namespace kv::lib {

// The number of points drawn; 0 when ListData is absent or has no data lines. A data line is
// not blank and does not begin with "*"; x and y are its words 1 and 2 (UnChars separating
// them). ListOptions (may be nullptr) holds name=value lines. Colour options that are no
// colour throw LibraryError. The pump runs once a line in each pass unless
// "Yes_ProcessMessages" is 0.
int BMP_ListToGraphic(const TSetOfChars& UnChars, const LineList* ListData,
                      const LineList* ListOptions, Canvas& canvas, bool YesLineBetweenPoint, int X1,
                      int Y1, int X2, int Y2);

// The remembered brush colour of the plot.
TColor plotBrushColor();

}  // namespace kv::lib
