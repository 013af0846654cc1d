// Message boxes, questions and input boxes of library routines. The routines hand the text
// to the one installed sink; the main window installs one over Qt's dialogs, tests install a
// RecordingUserMessages, and with none installed the text goes to standard error (a box is
// never lost silently). Texts are CP1251 bytes.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kv::lib {

enum class MessageIcon { None, Information, Warning, Error, Question };

// The buttons of a question and the answer chosen.
enum class QuestionButtons { OkCancel, YesNo, YesNoCancel };
enum class Answer { Ok, Cancel, Yes, No };

class UserMessages {
 public:
  virtual ~UserMessages() = default;
  // A modal box with one OK button; MessageIcon::None is the plain box of ShowMessage.
  virtual void show(std::string_view text, MessageIcon icon) = 0;
  // A modal question; closing the box answers Cancel (No where there is no Cancel).
  virtual Answer ask(std::string_view text, QuestionButtons buttons) = 0;
  // An input box: caption, prompt and the proposed value; nullopt when cancelled.
  virtual std::optional<std::string> input(std::string_view caption, std::string_view prompt,
                                           std::string_view value) = 0;
};

// Keeps every request and answers from queues (OK, Cancel or the proposed value when empty).
class RecordingUserMessages : public UserMessages {
 public:
  struct Entry {
    enum class Kind { Show, Ask, Input } kind;
    std::string text;     // the message, the question or the input box's prompt
    std::string caption;  // input boxes only
    MessageIcon icon = MessageIcon::None;
  };
  void show(std::string_view text, MessageIcon icon) override;
  Answer ask(std::string_view text, QuestionButtons buttons) override;
  std::optional<std::string> input(std::string_view caption, std::string_view prompt,
                                   std::string_view value) override;

  std::vector<Entry> log;
  std::vector<Answer> answers;                     // taken from the front
  std::vector<std::optional<std::string>> inputs;  // taken from the front
};

// The installed sink, nullptr when none; returns the previous one. Not owned.
UserMessages* setUserMessages(UserMessages* sink);
UserMessages* userMessages();

// Through the installed sink, or standard error (show) and the default answer (ask: Cancel or
// No; input: nullopt) when none is installed.
void showUserMessage(std::string_view text, MessageIcon icon = MessageIcon::None);
Answer askUser(std::string_view text, QuestionButtons buttons);
std::optional<std::string> inputFromUser(std::string_view caption, std::string_view prompt,
                                         std::string_view value);

}  // namespace kv::lib
