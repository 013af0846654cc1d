/*
 * Routes messages, questions and text input to a sink held in a function-local static pointer.
 * With no sink, messages go to stderr, questions get a declining answer and input gets nullopt.
 * RecordingUserMessages logs each call and replays queued answers and inputs in order.
 */
#include "library/base/user_messages.h"

#include <cstdio>

namespace kv::lib {
namespace {

UserMessages*& installed() {
  static UserMessages* sink = nullptr;
  return sink;
}

// With no sink a question is declined: No for YesNo buttons, Cancel for any other set.
Answer defaultAnswer(QuestionButtons buttons) {
  return buttons == QuestionButtons::YesNo ? Answer::No : Answer::Cancel;
}

}  // namespace

void RecordingUserMessages::show(std::string_view text, MessageIcon icon) {
  log.push_back({Entry::Kind::Show, std::string(text), {}, icon});
}

Answer RecordingUserMessages::ask(std::string_view text, QuestionButtons buttons) {
  log.push_back({Entry::Kind::Ask, std::string(text), {}, MessageIcon::Question});
  // An empty queue answers affirmatively: Yes for YesNo, Ok otherwise.
  if (answers.empty()) return buttons == QuestionButtons::YesNo ? Answer::Yes : Answer::Ok;
  Answer answer = answers.front();
  answers.erase(answers.begin());
  return answer;
}

std::optional<std::string> RecordingUserMessages::input(std::string_view caption,
                                                        std::string_view prompt,
                                                        std::string_view value) {
  log.push_back({Entry::Kind::Input, std::string(prompt), std::string(caption), MessageIcon::None});
  // With no queued input the caller's default value comes back unchanged; a queued nullopt is
  // returned as is.
  if (inputs.empty()) return std::string(value);
  std::optional<std::string> answer = inputs.front();
  inputs.erase(inputs.begin());
  return answer;
}

// Returns the previous sink so a caller can put it back afterwards.
UserMessages* setUserMessages(UserMessages* sink) {
  UserMessages* previous = installed();
  installed() = sink;
  return previous;
}

UserMessages* userMessages() {
  return installed();
}

void showUserMessage(std::string_view text, MessageIcon icon) {
  if (UserMessages* sink = installed()) {
    sink->show(text, icon);
    return;
  }
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fputc('\n', stderr);
}

Answer askUser(std::string_view text, QuestionButtons buttons) {
  if (UserMessages* sink = installed()) return sink->ask(text, buttons);
  return defaultAnswer(buttons);
}

std::optional<std::string> inputFromUser(std::string_view caption, std::string_view prompt,
                                         std::string_view value) {
  if (UserMessages* sink = installed()) return sink->input(caption, prompt, value);
  return std::nullopt;
}

}  // namespace kv::lib
