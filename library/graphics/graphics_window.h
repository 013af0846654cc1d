// The graphics window as the drawing functions reach it: shown, fitted to the picture and
// hidden. The application installs its window; without one showing and hiding do nothing.
// Qt-free.
#pragma once

namespace kv::lib {

class GraphicsWindow {
 public:
  virtual ~GraphicsWindow() = default;
  // Shows the window without making it modal, after resetting its drag state.
  virtual void showView() = 0;
  // Fits the window to the image control in the dimensions named (see fitGraphicsWindow).
  virtual void fitView(bool width, bool height) = 0;
  // As the user's click on the window's close button.
  virtual void hideView() = 0;
};

// The installed window (not owned), nullptr when none; returns the previous one.
GraphicsWindow* setGraphicsWindow(GraphicsWindow* window);
GraphicsWindow* graphicsWindow();

// A window's size: its client area and the frame around it (outer size minus client size).
struct WindowSize {
  int clientWidth = 0;
  int clientHeight = 0;
  int frameWidth = 0;
  int frameHeight = 0;
};

// The fitted size: the client area takes the image control's width + 2 and height + 30 (twice
// the main window's 15-pixel status strip) in the dimensions named; then, in those
// dimensions, a window not narrower (lower) than the screen is made 20 pixels narrower
// (lower) than it.
WindowSize fitGraphicsWindow(WindowSize window, int imageWidth, int imageHeight, int screenWidth,
                             int screenHeight, bool width, bool height);

}  // namespace kv::lib
