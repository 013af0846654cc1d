#include "platform/http_download.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/file_io.h"
#include "tests/support/http_responder.h"
#include "tests/support/small_disk.h"

namespace kv::sys {
namespace {

namespace fs = std::filesystem;

class Download : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("kv_download_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    target_ = (dir_ / "saved.bin").string();
    previous_ = downloadLimits();
    setDownloadLimits({std::chrono::seconds(2), std::chrono::seconds(1)});
    ::unsetenv("http_proxy");
    ::unsetenv("no_proxy");
  }
  void TearDown() override {
    setDownloadLimits(previous_);
    ::unsetenv("http_proxy");
    ::unsetenv("no_proxy");
    fs::remove_all(dir_);
  }
  // Names in the directory besides the target: a temporary file left behind shows here.
  std::vector<std::string> strays() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_))
      if (e.path().string() != target_) names.push_back(e.path().filename().string());
    return names;
  }

  kv::test::HttpResponder server_;
  fs::path dir_;
  std::string target_;
  DownloadLimits previous_;
};

std::string everyByte(std::size_t size) {
  std::string s(size, '\0');
  for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
  return s;
}

TEST_F(Download, SavesTheBodyByteForByteWithTheAgentAndNoCacheHeaders) {
  const std::string body = everyByte(3 * 1024 * 1024 + 17);
  server_.setBody(body);
  ASSERT_TRUE(writeFileBytes(target_, "old"));
  EXPECT_EQ(downloadToFile(server_.url("/ok"), target_).status, DownloadStatus::Done);
  EXPECT_EQ(readFileBytes(target_), body);
  EXPECT_TRUE(strays().empty());
  const std::string head = server_.requests().back();
  EXPECT_NE(head.find("User-Agent: KV\r\n"), std::string::npos) << head;
  EXPECT_NE(head.find("Cache-Control: no-cache"), std::string::npos) << head;
  EXPECT_NE(head.find("Pragma: no-cache"), std::string::npos) << head;
}

TEST_F(Download, FollowsARedirectAndSavesAnEmptyBody) {
  server_.setBody("");
  EXPECT_EQ(downloadToFile(server_.url("/redirect"), target_).status, DownloadStatus::Done);
  EXPECT_EQ(readFileBytes(target_), "");
}

TEST_F(Download, PumpsWhileTheTransferRuns) {
  server_.setBody(everyByte(1024 * 1024));
  int pumped = 0;
  EXPECT_EQ(downloadToFile(server_.url("/ok"), target_, [&] { ++pumped; }).status,
            DownloadStatus::Done);
  EXPECT_GT(pumped, 0);
}

TEST_F(Download, FailuresLeaveTheTargetAsItWasAndNoTemporaryFile) {
  struct Case {
    const char* name;
    std::string url;
  };
  const Case cases[] = {
      {"HTTP 404", server_.url("/missing")},
      {"redirect loop", server_.url("/loop")},
      {"body shorter than its length", server_.url("/short")},
      {"server falls silent", server_.url("/stall")},
      {"nobody listening", "http://127.0.0.1:1/ok"},
      {"malformed URL", "http://"},
      {"no scheme", "127.0.0.1/ok"},
      {"scheme outside http(s) and ftp(s)", "file:///etc/hostname"},
      {"unknown scheme", "gopher2://127.0.0.1/x"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(writeFileBytes(target_, "kept"));
    const DownloadOutcome r = downloadToFile(c.url, target_);
    EXPECT_EQ(r.status, DownloadStatus::OpenFailed) << c.name << ": " << r.detail;
    EXPECT_EQ(readFileBytes(target_), "kept") << c.name;
    EXPECT_TRUE(strays().empty()) << c.name;
  }
}

TEST_F(Download, OnlyA2xxBodyOtherThan204ReplacesTheTarget) {
  struct Case {
    const char* name;
    const char* path;
    DownloadCause cause;
    long status;
  };
  const Case cases[] = {
      {"redirect with an empty Location", "/nolocation", DownloadCause::HttpStatus, 302},
      {"no content", "/nocontent", DownloadCause::HttpStatus, 204},
      {"Content-Length headers that disagree", "/conflict", DownloadCause::ConflictingLength, 0},
      {"a 2 MB header line", "/bighead", DownloadCause::HeaderTooLarge, 0},
      {"a 2 MB header of many lines", "/bighead/lines", DownloadCause::HeaderTooLarge, 0},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(writeFileBytes(target_, "kept"));
    const DownloadOutcome r = downloadToFile(server_.url(c.path), target_);
    EXPECT_EQ(r.status, DownloadStatus::OpenFailed) << c.name << ": " << r.detail;
    EXPECT_EQ(r.cause, c.cause) << c.name << ": " << r.detail;
    if (c.status != 0) {
      EXPECT_EQ(r.httpStatus, c.status) << c.name;
    }
    EXPECT_EQ(readFileBytes(target_), "kept") << c.name;
    EXPECT_TRUE(strays().empty()) << c.name;
  }
}

TEST_F(Download, TricklesAndEndlessBodiesEndAtTheLimits) {
  // One byte every 200 ms is too little progress for a period of 1 s wanting 16 bytes.
  setDownloadLimits({std::chrono::seconds(2), std::chrono::seconds(1), 16, 1 << 20});
  ASSERT_TRUE(writeFileBytes(target_, "kept"));
  const auto start = std::chrono::steady_clock::now();
  DownloadOutcome r = downloadToFile(server_.url("/trickle"), target_);
  EXPECT_EQ(r.status, DownloadStatus::OpenFailed) << r.detail;
  EXPECT_EQ(r.cause, DownloadCause::NoProgress) << r.detail;
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  // A stream without end stops at the size limit.
  r = downloadToFile(server_.url("/endless"), target_);
  EXPECT_EQ(r.status, DownloadStatus::OpenFailed) << r.detail;
  EXPECT_EQ(r.cause, DownloadCause::TooLarge) << r.detail;
  // A body announced above the limit is refused before it comes.
  server_.setBody(std::string(2 << 20, 'b'));
  r = downloadToFile(server_.url("/ok"), target_);
  EXPECT_EQ(r.cause, DownloadCause::TooLarge) << r.detail;
  EXPECT_EQ(readFileBytes(target_), "kept");
  EXPECT_TRUE(strays().empty());
}

TEST_F(Download, AnExceptionOfThePumpEndsTheTransferAndLeavesNoPartialFile) {
  ASSERT_TRUE(writeFileBytes(target_, "kept"));
  struct Stopped {};
  EXPECT_THROW(downloadToFile(server_.url("/trickle"), target_, [] { throw Stopped{}; }), Stopped);
  EXPECT_EQ(readFileBytes(target_), "kept");
  EXPECT_TRUE(strays().empty());
}

TEST_F(Download, ALinkedTargetIsReplacedWhereTheLinkLeads) {
  server_.setBody("fresh");
  fs::create_directories(dir_ / "real");
  ASSERT_TRUE(writeFileBytes((dir_ / "real" / "file.bin").string(), "old"));
  fs::remove(target_);
  fs::create_symlink("real/file.bin", target_);
  ASSERT_EQ(downloadToFile(server_.url("/ok"), target_).status, DownloadStatus::Done);
  EXPECT_TRUE(fs::is_symlink(target_));
  EXPECT_EQ(readFileBytes((dir_ / "real" / "file.bin").string()), "fresh");
}

TEST_F(Download, AFullDiskIsAWriteFailureThatKeepsTheTarget) {
  server_.setBody(everyByte(3 << 20));
  const std::string url = server_.url("/ok");
  const kv::test::SmallDiskRun run =
      kv::test::onSmallDisk(2 << 20, [&url](const std::string& dir) -> std::string {
        const std::string target = dir + "/saved.bin";
        if (!writeFileBytes(target, "kept")) return "no old file";
        const DownloadOutcome r = downloadToFile(url, target);
        if (r.status != DownloadStatus::WriteFailed) return "not a write failure: " + r.detail;
        if (r.errorNumber != ENOSPC) return "errno " + std::to_string(r.errorNumber);
        if (readFileBytes(target) != "kept") return "the target was changed";
        if (std::distance(fs::directory_iterator(dir), fs::directory_iterator()) != 1)
          return "a partial file was left";
        return "";
      });
  if (!run.mounted) GTEST_SKIP() << "no small file system could be mounted: " << run.failure;
  EXPECT_EQ(run.failure, "");
}

TEST_F(Download, ATargetInAMissingDirectoryIsAWriteFailure) {
  server_.setBody("data");
  const DownloadOutcome r = downloadToFile(server_.url("/ok"), (dir_ / "no" / "x").string());
  EXPECT_EQ(r.status, DownloadStatus::WriteFailed);
  EXPECT_EQ(r.errorNumber, ENOENT);
}

TEST_F(Download, GoesThroughTheProxyOfTheEnvironmentUnlessExcluded) {
  kv::test::HttpResponder proxy;
  ::setenv("http_proxy", proxy.url("").c_str(), 1);
  ASSERT_EQ(downloadToFile("http://kvoran.invalid/file", target_).status, DownloadStatus::Done);
  EXPECT_EQ(readFileBytes(target_), "proxied http://kvoran.invalid/file");

  server_.setBody("direct");
  ::setenv("no_proxy", "127.0.0.1", 1);
  ASSERT_EQ(downloadToFile(server_.url("/ok"), target_).status, DownloadStatus::Done);
  EXPECT_EQ(readFileBytes(target_), "direct");
}

TEST_F(Download, NonAsciiAndBlanksArePercentEncoded) {
  server_.setBody("x");
  ASSERT_EQ(downloadToFile(server_.url("/ok/\xD1\x84 a"), target_).status, DownloadStatus::Done);
  const std::string head = server_.requests().back();
  EXPECT_EQ(head.substr(0, head.find("\r\n")), "GET /ok/%D1%84%20a HTTP/1.1");
  EXPECT_EQ(encodeUrl("http://h/\x01\x7F"), "http://h/%01%7F");
}

TEST(MaskedUrl, ThePasswordOfEveryUrlIsMaskedAndNothingElse) {
  const std::pair<const char*, const char*> cases[] = {
      {"http://user:secret@host/a?b=c", "http://user:***@host/a?b=c"},
      {"ftp://u:p@ss:w@rd@h:21", "ftp://u:***@h:21"},  // the user part ends at the last '@'
      {"https://user:@host/", "https://user:***@host/"},
      {"see http://a:b@h and ftp://c:d@k/x", "see http://a:***@h and ftp://c:***@k/x"},
      // No password: left as it is, also where '@' or ':' stand outside the user part.
      {"http://user@host:8080/", "http://user@host:8080/"},
      {"http://host:8080/a@b:c", "http://host:8080/a@b:c"},
      {"http://host/?mail=a:b@c", "http://host/?mail=a:b@c"},
      {"mailto:a:b@c", "mailto:a:b@c"},
      {"no link", "no link"},
      {"http://", "http://"},
      {"://:@", "://:***@"},
  };
  for (const auto& [text, shown] : cases) EXPECT_EQ(maskedUrl(text), shown) << text;
}

}  // namespace
}  // namespace kv::sys
