// The program's message boxes and input box, replaceable so that tests answer them.
#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace testclient {

struct Prompts {
  // A plain message (the handlers' own texts).
  std::function<void(const QString& text)> showMessage;
  // An error that ended a handler, as the application's default handler shows it.
  std::function<void(const QString& text)> showError;
  // The input box: the answer on OK, nothing on Cancel.
  std::function<std::optional<QString>(const QString& caption, const QString& prompt,
                                       const QString& proposal)>
      inputQuery;
};

// The prompts in use; the defaults are Qt's message box and input dialog.
Prompts& prompts();

}  // namespace testclient
