// The graphics window offscreen: a new picture, files, the clipboard, dragging, fitting.
#include "library/dialogs/image_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTest>
#include <QToolButton>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "library/base/user_messages.h"
#include "library/files/file_dialogs.h"
#include "platform/file_io.h"
#include "tests/support/qt_application.h"

namespace kv::lib {
namespace {

// File dialogs that answer with a name the test sets.
class ScriptedDialogs : public FileDialogs {
 public:
  // Each request is kept so a test can read back its filter and initial folder; the reply is
  // whatever answer holds, nullopt until a test sets it, which acts as a cancelled dialog.
  std::optional<std::string> selectFile(const FileDialogRequest& request) override {
    requests.push_back(request);
    return answer;
  }
  // Folder choices are always cancelled; these tests only pick files.
  std::optional<std::string> selectFolder(const std::string&) override { return std::nullopt; }
  std::optional<std::string> selectFolderWithCreate(const std::string&) override {
    return std::nullopt;
  }
  // Set before a click and reused by every later selectFile until changed again.
  std::optional<std::string> answer;
  std::vector<FileDialogRequest> requests;
};

// Each test gets these scripted dialogs and recorded messages installed as the globals, plus a
// fresh temporary folder of its own.
class ImageView : public ::testing::Test {
 protected:
  ImageView() {
    // Each setter returns the handler it replaces; the destructor puts both back, so no later test
    // reaches pointers into this destroyed fixture.
    previousDialogs_ = setFileDialogs(&dialogs);
    previousMessages_ = setUserMessages(&messages);
    // The folder name joins the process id and the test name, e.g.
    // kv_image_view_1234_APictureSavedAsBmpLoadsBackEqual, so runs side by side and tests within
    // one run never share files.
    dir_ = std::filesystem::temp_directory_path() /
           ("kv_image_view_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  ~ImageView() override {
    setFileDialogs(previousDialogs_);
    setUserMessages(previousMessages_);
    // This runs after any test has given back write permission to the folder, so the whole tree
    // can be removed.
    std::filesystem::remove_all(dir_);
  }
  // The name may hold subfolders, as "no/such/folder/x.bmp" does, and they are never created.
  std::string path(const char* name) const { return (dir_ / name).string(); }
  const std::filesystem::path& dir_path() const { return dir_; }
  // Looks a widget up by object name; the result is null when no child has that name.
  QWidget* child(const char* name) { return form.findChild<QWidget*>(name); }

  // Members are built before the constructor body runs, so the form exists before the scripted
  // dialogs and messages are installed, and it is destroyed only after they are removed.
  TDlg_ImageView form;
  ScriptedDialogs dialogs;
  RecordingUserMessages messages;

 private:
  FileDialogs* previousDialogs_;
  UserMessages* previousMessages_;
  std::filesystem::path dir_;
};

// Before anything is drawn the form must carry its title, stay on top, own every named child, keep
// OK hidden and start with a white canvas.
TEST_F(ImageView, TheFormHasThePartsNamedAndAWhitePicture) {
  EXPECT_EQ(form.windowTitle(), QString::fromUtf8("Графика"));
  EXPECT_TRUE(form.windowFlags() & Qt::WindowStaysOnTopHint);
  for (const char* name :
       {"Panel1", "Panel_Image", "Image", "SB_Hide", "SpeedButton1", "SpeedButton2", "SpeedButton5",
        "SpeedButton3", "SpeedButton6", "OKBtn", "CancelBtn"})
    EXPECT_NE(child(name), nullptr) << name;
  // isVisibleTo reports explicit hiding even though the form itself is never shown here.
  EXPECT_FALSE(child("OKBtn")->isVisibleTo(&form));
  EXPECT_EQ(child("SpeedButton1")->toolTip(), QString::fromUtf8("Новый"));
  EXPECT_EQ(child("Image")->toolTip(),
            QString::fromUtf8("Левая кнопка мыши - двигать рисунок ..."));
  EXPECT_GT(form.canvas().width(), 0);
  EXPECT_EQ(form.canvas().pixel(0, 0), clWhite);
}

// ShowView clears any drag left over from before; the hide button only hides the form.
TEST_F(ImageView, ShowingResetsTheDragAndHidingKeepsThePicture) {
  form.YesDragImage = true;
  form.DragX = 5;
  EXPECT_TRUE(form.ShowView());
  EXPECT_TRUE(form.isVisible());
  EXPECT_FALSE(form.YesDragImage);
  EXPECT_EQ(form.DragX, 0);
  // Drawn after showing, so the check after hiding proves the hide button does not clear the
  // canvas.
  form.canvas().setPixel(1, 1, 0x0000FF);
  static_cast<QToolButton*>(child("SB_Hide"))->click();
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(form.canvas().pixel(1, 1), 0x0000FF);
}

TEST_F(ImageView, ANewPictureIsWhiteAndThePanelsSize) {
  // Showing the form lets the panel take its laid-out size, which the new picture copies.
  form.show();
  form.canvas().setBrushColor(0x00FFFF);
  form.canvas().fillRect(0, 0, 10, 10);
  form.SpeedButton1Click();
  QWidget* panel = child("Panel_Image");
  EXPECT_EQ(form.canvas().width(), panel->width());
  EXPECT_EQ(form.canvas().controlHeight(), panel->height());
  EXPECT_EQ(form.canvas().pixel(5, 5), clWhite);
  EXPECT_EQ(form.canvas().brushColor(), clWhite);
  // A new picture also puts the image back at the panel's origin, undoing any drag.
  EXPECT_EQ(child("Image")->pos(), QPoint(0, 0));
}

TEST_F(ImageView, APictureSavedAsBmpLoadsBackEqual) {
  form.canvas().setPixel(2, 3, 0x123456);
  form.canvas().setPenColor(0x0000FF);
  form.canvas().moveTo(0, 10);
  form.canvas().lineTo(30, 10);
  const QImage before = form.canvas().image();
  dialogs.answer = path("picture");  // no extension: ".bmp" is added
  // SpeedButton6 saves through the file dialog, SpeedButton3 below loads, and SpeedButton1 starts
  // a new picture.
  form.SpeedButton6Click();
  ASSERT_TRUE(std::filesystem::exists(path("picture.bmp")));
  // The save dialog is asked with a filter in the form description|*.bmp.
  EXPECT_EQ(dialogs.requests.back().filter, "BMP-\xF4\xE0\xE9\xEB\xFB|*.bmp");
  const auto bytes = readFileBytes(path("picture.bmp"));
  // "BM" is the signature at the start of every BMP file.
  ASSERT_TRUE(bytes && bytes->substr(0, 2) == "BM");

  // Clearing first means the pixel checked after loading can only have come from the file.
  form.SpeedButton1Click();
  EXPECT_EQ(form.canvas().pixel(2, 3), clWhite);
  dialogs.answer = path("picture.bmp");
  form.SpeedButton3Click();
  EXPECT_EQ(form.canvas().pixel(2, 3), 0x123456);
  // The whole image matches, so the drawn line came back along with the single pixel.
  EXPECT_EQ(form.canvas().image(), before);
  // The next dialog starts in the last file's folder.
  EXPECT_EQ(dialogs.requests.back().initialDir + "picture.bmp", path("picture.bmp"));
}

// Three failures: loading a file that is not a picture, saving into a folder that does not exist,
// and saving over a file inside a folder made read-only.
TEST_F(ImageView, AFailedLoadOrSaveShowsTheReasonAndChangesNothing) {
  std::ofstream(path("broken.bmp")) << "not a picture";
  form.canvas().setPixel(1, 1, 0x0000FF);
  EXPECT_FALSE(form.loadPicture(path("broken.bmp")));
  EXPECT_EQ(form.canvas().pixel(1, 1), 0x0000FF);
  ASSERT_EQ(messages.log.size(), 1u);
  // rfind at position 0 equal to 0 means the message starts with the file's path.
  EXPECT_EQ(messages.log[0].text.rfind(path("broken.bmp"), 0), 0u);

  EXPECT_FALSE(form.savePicture(path("no/such/folder/x.bmp")));
  EXPECT_EQ(messages.log.size(), 2u);
  // An existing file stays as it was when a save fails.
  std::ofstream(path("kept.bmp")) << "old";
  // Read and execute without write forbids creating entries in the folder, while kept.bmp keeps
  // its own permissions.
  std::filesystem::permissions(
      dir_path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  const bool saved = form.savePicture(path("kept.bmp"));
  // Write permission is given back before any check, so the destructor can always remove the
  // folder.
  std::filesystem::permissions(dir_path(), std::filesystem::perms::owner_all);
  // Root ignores permission bits and the save would succeed, so the checks run only for other
  // users.
  if (::geteuid() != 0) {
    EXPECT_FALSE(saved);
    EXPECT_EQ(*readFileBytes(path("kept.bmp")), "old");
  }
}

// SpeedButton5 copies the canvas to the system clipboard and SpeedButton2 pastes from it; a
// clipboard holding only text produces one message and leaves the canvas as it was.
TEST_F(ImageView, CopyAndPasteGoThroughTheClipboardAsBitmaps) {
  form.canvas().setPixel(4, 4, 0x00FF00);
  form.SpeedButton5Click();
  ASSERT_TRUE(QGuiApplication::clipboard()->mimeData()->hasImage());
  // Clearing between copy and paste means the green pixel must come from the clipboard.
  form.SpeedButton1Click();
  form.SpeedButton2Click();
  EXPECT_EQ(form.canvas().pixel(4, 4), 0x00FF00);
  EXPECT_TRUE(messages.log.empty());

  QGuiApplication::clipboard()->setText("text only");
  form.SpeedButton2Click();
  ASSERT_EQ(messages.log.size(), 1u);
  EXPECT_EQ(messages.log[0].text, "\xC2 clipboard \xED\xE5\xF2 BMP ...");
  EXPECT_EQ(form.canvas().pixel(4, 4), 0x00FF00);
}

TEST_F(ImageView, ALargerPictureSizesTheImageAndIsDraggedWithTheLeftButton) {
  form.show();
  // 800 x 600 is used as a picture larger than the panel; after pasting, the Image widget takes
  // the picture's size.
  QImage large(800, 600, QImage::Format_RGB32);
  large.fill(Qt::red);
  QGuiApplication::clipboard()->setImage(large);
  form.SpeedButton2Click();
  QWidget* image = child("Image");
  EXPECT_EQ(image->size(), QSize(800, 600));

  // A right-button drag must leave the image where it is.
  QTest::mousePress(image, Qt::RightButton, {}, QPoint(50, 50));
  QTest::mouseMove(image, QPoint(20, 30));
  QTest::mouseRelease(image, Qt::RightButton, {}, QPoint(20, 30));
  EXPECT_EQ(image->pos(), QPoint(0, 0));

  QTest::mousePress(image, Qt::LeftButton, {}, QPoint(50, 50));
  EXPECT_TRUE(form.YesDragImage);
  // A hand-built event is used because it carries LeftButton as a held button, which the move
  // handler needs in order to drag.
  QMouseEvent move(QEvent::MouseMove, QPointF(20, 30), image->mapToGlobal(QPointF(20, 30)),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(image, &move);
  // The mouse moved from (50, 50) to (20, 30), a step of (-30, -20), so the image moves from (0,
  // 0) to (-30, -20).
  EXPECT_EQ(image->pos(), QPoint(-30, -20));
  QTest::mouseRelease(image, Qt::LeftButton, {}, QPoint(20, 30));
  EXPECT_FALSE(form.YesDragImage);
}

// The first two numbers of WindowSize are the client width and height, and the last two are what
// the outer window adds to them. The client gets 2 more than the image in width and 30 more in
// height, e.g. 300 x 200 becomes 302 x 230. When outer size reaches the screen, outer is set to
// screen minus 20; for 900 high, 900 + 30 + 40 = 970 is at least 768, so the client is 768 - 20 -
// 40 = 708.
TEST(GraphicsWindowFit, TheClientAreaFollowsTheImageUnlessTheScreenIsSmaller) {
  struct Case {
    const char* what;
    WindowSize window;
    int imageW, imageH, screenW, screenH;
    bool width, height;
    int clientW, clientH;
  };
  const Case cases[] = {
      {"both", {100, 100, 10, 40}, 300, 200, 1024, 768, true, true, 302, 230},
      {"width only", {100, 100, 10, 40}, 300, 200, 1024, 768, true, false, 302, 100},
      {"height only", {100, 100, 10, 40}, 300, 200, 1024, 768, false, true, 100, 230},
      // 1100 + 2 + 10 is wider than the screen: the outer width becomes 1024 - 20.
      {"too wide", {100, 100, 10, 40}, 1100, 200, 1024, 768, true, true, 1024 - 20 - 10, 230},
      {"too high", {100, 100, 10, 40}, 300, 900, 1024, 768, true, true, 302, 768 - 20 - 40},
      // Exactly the screen's width counts as too wide.
      {"equal", {100, 100, 10, 40}, 1012, 200, 1024, 768, true, false, 1024 - 20 - 10, 100},
  };
  // A side that is not asked for keeps its old client size of 100.
  for (const auto& c : cases) {
    const WindowSize fitted =
        fitGraphicsWindow(c.window, c.imageW, c.imageH, c.screenW, c.screenH, c.width, c.height);
    // c.what names the failing case.
    EXPECT_EQ(fitted.clientWidth, c.clientW) << c.what;
    EXPECT_EQ(fitted.clientHeight, c.clientH) << c.what;
  }
}

}  // namespace
}  // namespace kv::lib
