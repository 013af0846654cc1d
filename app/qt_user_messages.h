// The library's message boxes, questions and input boxes over Qt's dialogs, owned by the
// application's active window. CP1251 text inside, Unicode on the screen. Every box runs
// through the modal hook, so a process without a display answers it at once.
#pragma once

#include <QString>

#include "library/base/user_messages.h"

class QWidget;

namespace kv::app {

// A box with one OK button and the icon of its kind (none for MessageIcon::None, the plain
// box of ShowMessage).
void ShowMessageBox(QWidget* owner, const QString& caption, std::string_view text,
                    kv::lib::MessageIcon icon);
// A question with the question icon; closing the box answers Cancel (No where there is none).
kv::lib::Answer AskQuestionBox(QWidget* owner, const QString& caption, std::string_view text,
                               kv::lib::QuestionButtons buttons);

class QtUserMessages : public kv::lib::UserMessages {
 public:
  void show(std::string_view text, kv::lib::MessageIcon icon) override;
  kv::lib::Answer ask(std::string_view text, kv::lib::QuestionButtons buttons) override;
  std::optional<std::string> input(std::string_view caption, std::string_view prompt,
                                   std::string_view value) override;
};

}  // namespace kv::app
