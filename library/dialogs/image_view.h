// The graphics window "Графика": the one persistent picture that scripts draw on, shown in a
// stay-on-top, non-modal window with a button panel to start a new picture, load and save
// BMP files, copy to and paste from the clipboard and hide the window. The picture is dragged
// inside its panel with the left mouse button. The window owns its canvas; the application
// installs both (lib::setCanvas, lib::setGraphicsWindow) for the drawing functions.
#pragma once

#include <QDialog>
#include <QPoint>
#include <memory>
#include <string>

#include "library/graphics/canvas.h"
#include "library/graphics/graphics_window.h"

class QFrame;
class QPushButton;
class QToolButton;

namespace kv::lib {

class ImageWidget;

class TDlg_ImageView : public QDialog, public GraphicsWindow {
  Q_OBJECT

 public:
  explicit TDlg_ImageView(QWidget* parent = nullptr);
  ~TDlg_ImageView() override;

  Canvas& canvas() { return *canvas_; }

  // GraphicsWindow.
  void showView() override { ShowView(); }
  void fitView(bool width, bool height) override;
  void hideView() override { SB_HideClick(); }

  bool ShowView();
  void SpeedButton1Click();  // new white picture the size of Panel_Image
  void SB_HideClick();
  void SpeedButton3Click();  // load a picture file
  void SpeedButton6Click();  // save the picture as BMP
  void SpeedButton2Click();  // paste a bitmap from the clipboard
  void SpeedButton5Click();  // copy the picture to the clipboard

  // Loads or saves a picture file; a failure shows the file and the reason and changes
  // nothing. Saving writes a 24-bit BMP to a temporary file and renames it over the target.
  bool loadPicture(const std::string& fileName);
  bool savePicture(const std::string& fileName);

  // Drag state, for the image control.
  bool YesDragImage = false;
  int DragX = 0;
  int DragY = 0;

 private:
  void FormCreate();

  std::unique_ptr<Canvas> canvas_;
  QFrame* Panel1 = nullptr;
  QFrame* Panel_Image = nullptr;
  ImageWidget* Image = nullptr;
  std::string lastFile_;
};

}  // namespace kv::lib
