/*
 * Starts the Qt application under the client's name and shows the form until it closes.
 */
#include <QApplication>

#include "tform1.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Test_Kvoran_ole"));
  testclient::TForm1 form;
  form.show();
  return QApplication::exec();
}
