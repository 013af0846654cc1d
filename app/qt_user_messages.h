// The library's message boxes, questions and input boxes over Qt's dialogs, owned by the
// application's active window. CP1251 text inside, Unicode on the screen.
#pragma once

#include "library/user_messages.h"

namespace kv::app {

class QtUserMessages : public kv::lib::UserMessages {
 public:
  void show(std::string_view text, kv::lib::MessageIcon icon) override;
  kv::lib::Answer ask(std::string_view text, kv::lib::QuestionButtons buttons) override;
  std::optional<std::string> input(std::string_view caption, std::string_view prompt,
                                   std::string_view value) override;
};

}  // namespace kv::app
