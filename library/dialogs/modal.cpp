#include "library/dialogs/modal.h"

#include <QDialog>
#include <utility>

namespace kv::lib::dialogs {
namespace {

ModalHandler& installed() {
  static ModalHandler handler;
  return handler;
}

}  // namespace

ModalHandler setModalHandler(ModalHandler handler) {
  return std::exchange(installed(), std::move(handler));
}

int runModal(QDialog& dialog) {
  // A copy: the handler may open a nested form, which runs through the same hook.
  const ModalHandler handler = installed();
  return handler ? handler(dialog) : dialog.exec();
}

}  // namespace kv::lib::dialogs
