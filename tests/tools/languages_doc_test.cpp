// Every example of docs/languages.md runs through scriptrun and prints what the page shows after
// it: an example is a fenced block that begins with its "#language" line, and the fenced text
// block right after it is the output (an "error:" output is a compile error, exit code 1; an
// "exception:" one a run-time error, exit code 2).
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct Block {
  std::string info;  // the word after the opening fence
  std::string body;  // the lines between the fences, each ended by '\n'
  int line = 0;      // of the opening fence, from 1
};

std::vector<Block> fencedBlocks(const std::string& text) {
  std::vector<Block> blocks;
  Block* open = nullptr;
  int number = 0;
  std::size_t from = 0;
  while (from < text.size()) {
    std::size_t nl = text.find('\n', from);
    if (nl == std::string::npos) nl = text.size();
    const std::string line = text.substr(from, nl - from);
    ++number;
    from = nl + 1;
    if (line.rfind("```", 0) == 0) {
      if (open == nullptr) {
        blocks.push_back({line.substr(3), "", number});
        open = &blocks.back();
      } else {
        open = nullptr;
      }
    } else if (open != nullptr) {
      open->body += line + "\n";
    }
  }
  return blocks;
}

struct Outcome {
  int exitCode = -1;
  std::string out;
};

Outcome scriptrun(const std::string& file) {
  const std::string command = "'" + std::string(KVORAN_SCRIPTRUN) + "' '" + file + "' 2>&1";
  Outcome r;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return r;
  std::array<char, 4096> buf;
  for (std::size_t n; (n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0;)
    r.out.append(buf.data(), n);
  const int status = ::pclose(pipe);
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

TEST(LanguagesGuide, EveryExampleRunsAsShown) {
  std::ifstream in(std::string(KVORAN_SOURCE_DIR) + "/docs/languages.md", std::ios::binary);
  const std::string text(std::istreambuf_iterator<char>(in), {});
  ASSERT_FALSE(text.empty());
  const std::vector<Block> blocks = fencedBlocks(text);

  char dir[] = "/tmp/kv_languages_XXXXXX";
  ASSERT_NE(::mkdtemp(dir), nullptr);
  int examples = 0;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const Block& b = blocks[i];
    if (b.body.rfind("#language ", 0) != 0) continue;
    ++examples;
    ASSERT_LT(i + 1, blocks.size()) << "docs/languages.md:" << b.line << " has no output";
    const Block& shown = blocks[i + 1];
    ASSERT_EQ(shown.info, "text") << "docs/languages.md:" << b.line << " has no output";
    const std::string file = std::string(dir) + "/example." + b.info;
    std::ofstream(file, std::ios::binary) << b.body;
    const Outcome r = scriptrun(file);
    const int expected = shown.body.rfind("error:", 0) == 0       ? 1
                         : shown.body.rfind("exception:", 0) == 0 ? 2
                                                                  : 0;
    EXPECT_EQ(r.out, shown.body) << "docs/languages.md:" << b.line;
    EXPECT_EQ(r.exitCode, expected) << "docs/languages.md:" << b.line;
    std::remove(file.c_str());
    ++i;  // the output block
  }
  ::rmdir(dir);
  // Each language has its section of examples.
  EXPECT_GE(examples, 30);
  for (const char* language : {"PascalScript", "C++Script", "JScript", "BasicScript"})
    EXPECT_NE(text.find(std::string("#language ") + language), std::string::npos) << language;
}

}  // namespace
