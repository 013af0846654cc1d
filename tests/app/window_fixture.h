// The main window on a program directory of its own, as the window tests open it: its message
// boxes collected, its questions answered as each fixture chooses, its controls found by name.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/main_window.h"
#include "platform/cp1251.h"
#include "tests/support/temp_dir.h"

namespace kv::app::test {

class WindowFixture : public ::testing::Test {
 protected:
  // Created with the command line's parameters; not yet shown.
  std::unique_ptr<TForm1> open(std::vector<std::string> args = {}) {
    auto form = std::make_unique<TForm1>(TForm1::Options{dir.dir(), ParseCommandLine(args)});
    form->showMessage = [this](std::string_view m) {
      messages.emplace_back(messagesInUtf8 ? cp1251::toUtf8(m) : std::string(m));
    };
    form->showError = form->showMessage;  // errors are kept with the messages
    answerQuestions(*form);
    return form;
  }
  // Created, shown and through its first tick, as at a start.
  std::unique_ptr<TForm1> start(std::vector<std::string> args = {}) {
    auto form = open(std::move(args));
    form->show();
    form->Timer1Timer();
    return form;
  }
  template <class W>
  static W* child(TForm1& form, const char* name) {
    W* w = form.findChild<W*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  // Sets the window's confirm or ask as the fixture answers; the window's own boxes otherwise.
  virtual void answerQuestions(TForm1&) {}

  lib::test::TempDir dir;
  // The texts of the message and error boxes: CP1251 as shown, or UTF-8 when the fixture
  // compares readable texts.
  std::vector<std::string> messages;
  bool messagesInUtf8 = false;
};

}  // namespace kv::app::test
