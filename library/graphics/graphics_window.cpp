/*
 * Keeps the one installed graphics window in a function-local static pointer and works out fitted
 * window sizes by plain integer arithmetic.
 */
#include "library/graphics/graphics_window.h"

#include <utility>

namespace kv::lib {
namespace {

GraphicsWindow*& installed() {
  static GraphicsWindow* current = nullptr;
  return current;
}

// Twice the height of the main window's status strip as designed.
constexpr int kStripAllowance = 2 * 15;
constexpr int kBorderAllowance = 2;
constexpr int kScreenMargin = 20;

}  // namespace

GraphicsWindow* setGraphicsWindow(GraphicsWindow* window) {
  return std::exchange(installed(), window);
}

GraphicsWindow* graphicsWindow() {
  return installed();
}

// With imageWidth 400 and frameWidth 16 the client width is 402; a screen 410 wide is not wider
// than 418, so the width becomes 410 - 20 - 16 = 374. Dimensions not named keep their values from
// w.
WindowSize fitGraphicsWindow(WindowSize w, int imageWidth, int imageHeight, int screenWidth,
                             int screenHeight, bool width, bool height) {
  if (width) {
    w.clientWidth = imageWidth + kBorderAllowance;
    if (screenWidth <= w.clientWidth + w.frameWidth)
      w.clientWidth = screenWidth - kScreenMargin - w.frameWidth;
  }
  if (height) {
    w.clientHeight = imageHeight + kStripAllowance;
    if (screenHeight <= w.clientHeight + w.frameHeight)
      w.clientHeight = screenHeight - kScreenMargin - w.frameHeight;
  }
  return w;
}

}  // namespace kv::lib
