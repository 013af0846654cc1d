#include "library/desktop/net.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "library/base/lib_error.h"
#include "library/base/message_pump.h"
#include "library/base/user_messages.h"
#include "platform/cp1251.h"
#include "platform/event_sound.h"
#include "platform/file_io.h"
#include "platform/http_download.h"
#include "platform/process_start.h"
#include "platform/x11_desktop.h"
#include "tests/support/http_responder.h"
#include "tests/support/small_disk.h"
#include "tests/support/xvfb.h"

namespace kv::lib {
namespace {

namespace fs = std::filesystem;

// Records the boxes and the sounds of the routines under test.
class NetRoutines : public ::testing::Test {
 protected:
  void SetUp() override {
    previousSink_ = setUserMessages(&boxes_);
    previousSound_ = setEventSoundHook([this](EventSound s) { sounds_.push_back(s); });
    dir_ = fs::temp_directory_path() /
           ("kv_net_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    setUserMessages(previousSink_);
    setEventSoundHook(previousSound_);
    fs::remove_all(dir_);
  }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  std::vector<std::string> shown() const {
    std::vector<std::string> texts;
    for (const auto& e : boxes_.log) texts.push_back(e.text);
    return texts;
  }

  RecordingUserMessages boxes_;
  std::vector<EventSound> sounds_;
  UserMessages* previousSink_ = nullptr;
  EventSoundHook previousSound_;
  fs::path dir_;
};

std::string cp(std::string_view utf8) {
  return cp1251::fromUtf8(utf8);
}

TEST_F(NetRoutines, TheNetworkErrorBoxHasATextForEveryCodeAndNoneForZero) {
  struct Case {
    int code;
    const char* text;
  };
  const Case cases[] = {
      {5, "ОТКАЗАНО В ДОСТУПЕ"},
      {8, "НЕ хватает памяти"},
      {50, "СЕТЕВЫЕ функции НЕ поддерживаются"},
      {59, "СЕТЕВАЯ ОШИБКА"},
      {67, "НЕ КОРРЕКТНОЕ СЕТЕВОЕ ИМЯ КОМПЬЮТЕРА"},
      {85, "СОЕДИНЕНИЕ УЖЕ СУЩЕСТВУЕТ"},
      {86, "НЕ КОРРЕКТНЫЙ ПАРОЛЬ"},
      {87, "НЕ КОРРЕКТНЫЙ ВИРТУАЛЬНЫЙ ДИСК ИЛИ СЕТЕВОЕ ИМЯ"},
      {487, "НЕ КОРРЕКТНЫЙ УКАЗАТЕЛЬ"},
      {1200, "НЕ КОРРЕКТНОЕ ИМЯ ВИРТУАЛЬНОГО ДИСКА"},
      {2250, "НЕ УДАЧНАЯ ПОПЫТКА СЕТЕВОГО СОЕДИНЕНИЯ"},
      {2401, "НА ЗАДАННОМ ВИРТУАЛЬНОМ ДИСКЕ ОТКРЫТ ФАЙЛ"},
      {999998, "ЗАПРОС НА СОЕДИНЕНИЕ С СОБСТВЕННЫМ КОМПЬЮТЕРОМ !"},
      {999999, "ЗАПРЕТ НА СОЕДИНЕНИЕ С БАЗОЙ ДАННЫХ !"},
      {1, "???"},
      {-5, "???"},
      {2402, "???"},
  };
  for (const Case& c : cases) {
    boxes_.log.clear();
    sounds_.clear();
    ShowNetError(c.code);
    ASSERT_EQ(boxes_.log.size(), 1u) << c.code;
    EXPECT_EQ(boxes_.log[0].text, cp("СЕТЕВАЯ ОШИБКА : ") + cp(c.text)) << c.code;
    EXPECT_EQ(boxes_.log[0].icon, MessageIcon::Error);
    EXPECT_EQ(sounds_, std::vector<EventSound>{EventSound::DialogError}) << c.code;
  }
  boxes_.log.clear();
  sounds_.clear();
  ShowNetError(0);
  EXPECT_TRUE(boxes_.log.empty());
  EXPECT_TRUE(sounds_.empty());
}

TEST_F(NetRoutines, NetworkDrivesHaveNoMeaningHere) {
  const std::string notSupported = cp("СЕТЕВАЯ ОШИБКА : СЕТЕВЫЕ функции НЕ поддерживаются");
  EXPECT_FALSE(NET_SetConnect(0, "\\\\srv\\share\\", "pw", "Z"));
  EXPECT_FALSE(NET_OpenDialogConnect(0));
  EXPECT_FALSE(NET_OpenDialogDisconnect(0));
  EXPECT_TRUE(boxes_.log.empty());
  EXPECT_EQ(NET_DisConnect("Z"), 50);
  EXPECT_FALSE(NET_SetConnect(1, "\\\\srv\\share\\", "pw", "Z"));
  EXPECT_FALSE(NET_OpenDialogConnect(1));
  EXPECT_FALSE(NET_OpenDialogDisconnect(7));
  EXPECT_EQ(shown(), std::vector<std::string>(3, notSupported));
}

TEST_F(NetRoutines, NamesOfThisComputerAndUser) {
  const std::string comp = NET_GetThisCompName();
  EXPECT_LE(comp.size(), 15u);
  EXPECT_EQ(comp.find('.'), std::string::npos);
  EXPECT_EQ(comp, cp1251::upper(comp));
  const passwd* me = ::getpwuid(::getuid());
  ASSERT_NE(me, nullptr);
  EXPECT_EQ(NET_GetUserName(), me->pw_name);
}

TEST_F(NetRoutines, MessagesToNobodyOrToOthersAreRefusedWithoutAService) {
  EXPECT_FALSE(NET_SendMSG("", "text"));
  EXPECT_FALSE(NET_SendMSG("   ", "text"));
  EXPECT_FALSE(NET_SendMSG(NET_GetUserName(), "  "));
  EXPECT_FALSE(NET_SendMSG("somebody-else-entirely", "text"));
}

// Programs: the box names the program as the script gave it, with the code.
class Starts : public NetRoutines {
 protected:
  void SetUp() override {
    NetRoutines::SetUp();
    previousOpener_ = sys::opener();
    ASSERT_TRUE(writeFileBytes(path("opener"), "#!/bin/sh\nexit 0\n"));
    fs::permissions(path("opener"), fs::perms::owner_all);
    sys::setOpener({path("opener")});
  }
  void TearDown() override {
    sys::setOpener(previousOpener_);
    NetRoutines::TearDown();
  }
  std::vector<std::string> previousOpener_;
};

TEST_F(Starts, AMissingProgramIsFalseWithTheBoxOnlyWhenAskedFor) {
  EXPECT_FALSE(EXE_Open(0, "kvoran-missing-program", "", 1));
  EXPECT_TRUE(boxes_.log.empty());
  EXPECT_TRUE(sounds_.empty());
  EXPECT_FALSE(EXE_Open(1, "  kvoran-missing-program ", "-x", 1));
  EXPECT_EQ(shown(), std::vector<std::string>{
                         cp("ОШИБКА ЗАПУСКА :   kvoran-missing-program   (КодОшибки=2)")});
  EXPECT_EQ(boxes_.log[0].icon, MessageIcon::Error);
  EXPECT_EQ(sounds_, std::vector<EventSound>{EventSound::DialogError});
  boxes_.log.clear();
  EXPECT_FALSE(EXE_Open(1, path("no\\such\\dir\\prog"), "", 1));
  EXPECT_EQ(shown(), std::vector<std::string>{cp("ОШИБКА ЗАПУСКА : ") +
                                              path("no\\such\\dir\\prog") + cp("  (КодОшибки=3)")});
}

TEST_F(Starts, ShellTextInNamesAndParametersRunsNothing) {
  ASSERT_TRUE(writeFileBytes(path("prog"), "#!/bin/sh\nexit 0\n"));
  fs::permissions(path("prog"), fs::perms::owner_all);
  const fs::path previous = fs::current_path();
  fs::current_path(dir_);
  EXPECT_TRUE(EXE_Open(0, path("prog"), "; touch X", 1));
  EXPECT_FALSE(EXE_Open(0, "a;touch X", "", 1));
  EXPECT_FALSE(EXE_Open(0, "$(touch X)", "", 1));
  fs::current_path(previous);
  EXPECT_FALSE(fs::exists(path("X")));
}

TEST_F(Starts, DocumentsThatAreMissingAreFalseWithTheirBox) {
  const std::string name = path("\xEE\xF2\xF7\xB8\xF2.txt");  // "отчёт.txt"
  EXPECT_FALSE(DOC_Open(0, name, 1));
  EXPECT_TRUE(boxes_.log.empty());
  EXPECT_FALSE(DOC_Open(1, name, 1));
  EXPECT_FALSE(DOC_OpenHTML(2, name, 0));
  const std::string box = cp("Ошибка при открытии документа : ") + name;
  EXPECT_EQ(shown(), (std::vector<std::string>{box, box}));
  EXPECT_EQ(boxes_.log[0].icon, MessageIcon::None);
  EXPECT_TRUE(sounds_.empty());

  ASSERT_TRUE(writeFileBytes(osPath(name), "x"));
  EXPECT_TRUE(DOC_Open(1, name, 0));
  EXPECT_TRUE(DOC_OpenHTML(1, "http://example.invalid/", 0));
  EXPECT_EQ(boxes_.log.size(), 2u);
  // With nothing to open it, a link's box keeps its password unsaid.
  sys::setOpener({});
  EXPECT_FALSE(DOC_OpenHTML(1, "http://user:secret@example.invalid/", 0));
  EXPECT_EQ(shown().back(), cp("Ошибка при открытии документа : http://user:***@example.invalid/"));
}

TEST_F(NetRoutines, DownloadsRaiseAndKeepTheTargetOnFailure) {
  kv::test::HttpResponder server;
  server.setBody("payload");
  const std::string target = path("saved.txt");
  ASSERT_TRUE(writeFileBytes(target, "kept"));
  // The message names the cause where the transfer knows it.
  const std::pair<std::string, std::string> cases[] = {
      {server.url("/missing"),
       cp("Не удается открыть URL ") + server.url("/missing") + cp(" (ответ HTTP 404)")},
      {server.url("/nocontent"),
       cp("Не удается открыть URL ") + server.url("/nocontent") + cp(" (ответ HTTP 204)")},
      {server.url("/bighead"), cp("Не удается открыть URL ") + server.url("/bighead") +
                                   cp(" (заголовок ответа слишком велик)")},
      {"http://127.0.0.1:1/ok", cp("Не удается открыть URL http://127.0.0.1:1/ok")},
      // A password in the URL is never shown.
      {"http://user:secret@127.0.0.1:1/ok",
       cp("Не удается открыть URL http://user:***@127.0.0.1:1/ok")},
      {"http://user:secret@127.0.0.1:" + std::to_string(server.port()) + "/missing",
       cp("Не удается открыть URL http://user:***@127.0.0.1:") + std::to_string(server.port()) +
           cp("/missing (ответ HTTP 404)")},
  };
  for (const auto& [url, message] : cases) {
    try {
      NET_DownloadFileFromInternet(url, target);
      ADD_FAILURE() << "no error for " << url;
    } catch (const LibraryError& e) {
      EXPECT_EQ(e.what(), message);
    }
    EXPECT_EQ(readFileBytes(target), "kept") << url;
  }
  try {
    NET_DownloadFileFromInternet(server.url("/ok"), path("missing/dir/x"));
    ADD_FAILURE() << "no error";
  } catch (const LibraryError& e) {
    EXPECT_STREQ(e.what(), "I/O error 2: No such file or directory");
  }
  EXPECT_TRUE(NET_DownloadFileFromInternet(server.url("/ok"), target));
  EXPECT_EQ(readFileBytes(target), "payload");
  EXPECT_TRUE(boxes_.log.empty());
}

TEST_F(NetRoutines, AStopOfTheRunEndsTheDownloadAndKeepsTheTarget) {
  kv::test::HttpResponder server;
  const std::string target = path("saved.txt");
  ASSERT_TRUE(writeFileBytes(target, "kept"));
  int asked = 0;
  setStopQuery([&asked] { return ++asked > 3; });  // the user stops the run a moment in
  EXPECT_FALSE(NET_DownloadFileFromInternet(server.url("/trickle"), target));
  setStopQuery({});
  EXPECT_GT(asked, 3);
  EXPECT_EQ(readFileBytes(target), "kept");
  EXPECT_EQ(std::distance(
                std::filesystem::directory_iterator(std::filesystem::path(target).parent_path()),
                std::filesystem::directory_iterator()),
            1)
      << "a partial file was left";
}

TEST_F(NetRoutines, AFullDiskIsNamedInTheDownloadError) {
  kv::test::HttpResponder server;
  server.setBody(std::string(3 << 20, 'd'));
  const std::string url = server.url("/ok");
  const kv::test::SmallDiskRun run =
      kv::test::onSmallDisk(2 << 20, [&url](const std::string& dir) -> std::string {
        try {
          NET_DownloadFileFromInternet(url, fromOsPath(dir) + "/x.bin");
        } catch (const LibraryError& e) {
          return e.what() == std::string("I/O error 28: No space left on device") ? "" : e.what();
        }
        return "no error";
      });
  if (!run.mounted) GTEST_SKIP() << "no small file system could be mounted: " << run.failure;
  EXPECT_EQ(run.failure, "");
}

TEST_F(NetRoutines, WithoutADisplayWindowsAndLayoutsAreNeutral) {
  const char* old = std::getenv("DISPLAY");
  const std::string saved = old ? old : "";
  ::unsetenv("DISPLAY");
  EXPECT_EQ(SYS_Get_hWND_Window("anything"), 0u);
  EXPECT_FALSE(SYS_ShowWindow(0x400001, 1));
  EXPECT_FALSE(SYS_SetKeyboardLayout(1));
  SYS_BlockInputDevice(true);
  EXPECT_FALSE(InputBlocked());
  if (old) ::setenv("DISPLAY", saved.c_str(), 1);
}

TEST_F(NetRoutines, WindowsAreFoundByACaseBlindPrefixTheTopmostToo) {
  kv::test::XServer server(true);
  ASSERT_TRUE(server.ready());
  const auto calc = server.makeWindow("Калькулятор — тест");
  const auto odd = server.makeWindow("Name_|=>7 with a separator");
  const auto top = server.makeWindow("  Верхнее окно  ");
  ASSERT_TRUE(kv::test::eventually([&] {
    return WindowListText().find(std::to_string(calc)) != std::string::npos &&
           WindowListText().find(std::to_string(odd)) != std::string::npos &&
           WindowListText().find(std::to_string(top)) != std::string::npos;
  }));
  EXPECT_EQ(SYS_Get_hWND_Window(cp("  калькулятор ")), calc);
  EXPECT_EQ(SYS_Get_hWND_Window(cp("ВЕРХНЕЕ")), top);
  EXPECT_EQ(SYS_Get_hWND_Window("name_|=>7"), odd);
  EXPECT_EQ(SYS_Get_hWND_Window(cp("тест")), 0u);
  EXPECT_EQ(SYS_Get_hWND_Window(""), 0u);
  EXPECT_EQ(WindowListText().substr(0, WindowListText().find("\r\n")),
            cp("Верхнее окно_|=>") + std::to_string(top));
  EXPECT_TRUE(SYS_ShowWindow(calc, 3));
  EXPECT_FALSE(SYS_ShowWindow(calc, 11));
  EXPECT_FALSE(SYS_ShowWindow(0, 1));
}

TEST_F(NetRoutines, ScriptsReachConfiguredLayoutsOnly) {
  kv::test::XServer server(false);
  ASSERT_TRUE(server.ready());
  pid_t p = kv::test::spawnProcess({"setxkbmap", "-display", server.display(), "-layout", "us,ru"});
  int status = 0;
  ASSERT_EQ(::waitpid(p, &status, 0), p);
  EXPECT_TRUE(SYS_SetKeyboardLayout(-5));
  EXPECT_EQ(sys::desktop().lockedGroup(), 1);
  EXPECT_TRUE(SYS_SetKeyboardLayout(1));
  EXPECT_EQ(sys::desktop().lockedGroup(), 0);
  EXPECT_FALSE(SYS_SetKeyboardLayout(2));
}

TEST_F(NetRoutines, BlockedInputStaysBlockedUntilReleased) {
  kv::test::XServer server(false);
  ASSERT_TRUE(server.ready());
  SYS_BlockInputDevice(true);
  EXPECT_TRUE(InputBlocked());
  EXPECT_FALSE(server.canGrabKeyboard());
  SYS_BlockInputDevice(false);
  EXPECT_FALSE(InputBlocked());
  EXPECT_TRUE(server.canGrabKeyboard());
  SYS_BlockInputDevice(true);
  ReleaseBlockedInput();
  EXPECT_TRUE(server.canGrabKeyboard());
}

}  // namespace
}  // namespace kv::lib
