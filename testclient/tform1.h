// The test client's one window: connect to "Kvoran.Tools", show and hide it, list files,
// evaluate an expression and walk a 1C catalogue through it.
#pragma once

#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QListWidget;
class QPushButton;

namespace testclient {

class DispatchObject;

class TForm1 : public QWidget {
  Q_OBJECT

 public:
  explicit TForm1(QWidget* parent = nullptr);
  ~TForm1() override;

  bool connected() const;
  // The server object held, for tests (null while not connected).
  const DispatchObject* server() const { return server_.get(); }

  void SpeedButton1Click();  // connect
  void SpeedButton2Click();  // GetListFiles
  void SpeedButton3Click();  // show
  void SpeedButton4Click();  // hide
  void SpeedButton5Click();  // disconnect
  void SpeedButton6Click();  // EvalExpr
  void SpeedButton7Click();  // 1C

 private:
  QPushButton* addButton(QWidget* parent, const char* name, const QString& caption,
                         void (TForm1::*handler)());
  void setLines(const QString& text);

  std::shared_ptr<DispatchObject> server_;
  QListWidget* ListBox1 = nullptr;
  QLabel* Label_YesConnect = nullptr;
};

}  // namespace testclient
