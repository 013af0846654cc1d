// The help browser's model on help files of a temporary program directory.
#include "app/core/help_index.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/file_io.h"

namespace kv::app {
namespace {

using namespace help_text;

// Prompts that answer from a queue and record what they were asked and shown. Every question
// must come after the panes were shown with the hit it asks about.
struct Script {
  // Answers given to the question prompt in order; once the queue is empty, every question gets
  // Cancel.
  std::deque<HelpAnswer> answers;
  // Replies to input boxes: nullopt acts as Cancel, and an empty queue accepts the proposed value
  // unchanged.
  std::deque<std::optional<std::string>> inputs;
  std::vector<std::string> asked, shown, inputCaptions, clipboard;
  // Counts calls of the presentation hook since the prompts were built; the question check
  // compares it with the number of questions asked.
  int presented = 0;

  // The hooks, in order, are: question, message, input box, clipboard write, presentation.
  HelpPrompts prompts() {
    return {[this](std::string_view text) {
              asked.emplace_back(text);
              // Equality, not at-least: each question must follow exactly one new presentation of
              // the hit it asks about.
              EXPECT_EQ(presented, static_cast<int>(asked.size())) << "asked before it showed";
              if (answers.empty()) return HelpAnswer::Cancel;
              const HelpAnswer a = answers.front();
              answers.pop_front();
              return a;
            },
            [this](std::string_view text) { shown.emplace_back(text); },
            [this](std::string_view caption, std::string_view,
                   std::string_view value) -> std::optional<std::string> {
              inputCaptions.emplace_back(caption);
              if (inputs.empty()) return std::string(value);
              auto a = inputs.front();
              inputs.pop_front();
              return a;
            },
            [this](std::string_view text) { clipboard.emplace_back(text); },
            [this] { ++presented; }};
  }
};

class HelpModel : public ::testing::Test {
 protected:
  // Each test gets its own directory, named by process id and test name, so tests never share help
  // files.
  HelpModel() {
    dir_ = std::filesystem::temp_directory_path() /
           ("kv_help_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  ~HelpModel() override { std::filesystem::remove_all(dir_); }
  // Execute is given the directory with a trailing slash.
  std::string programDir() const { return dir_.string() + "/"; }
  void write(std::string_view name, std::string_view bytes) {
    std::ofstream(dir_ / std::string(name), std::ios::binary) << bytes;
  }
  // In the list file one name has blanks around it and one is non-ASCII. The description file
  // starts with an Intro line, and its first heading differs in case from the list's spelling.
  void standardFiles() {
    write(kListFile,
          "Get_WordFromString\r\nList_Get_Word\r\n  Get_CountWordInString "
          "\r\n\xCF\xF0\xE8\xE2\xE5\xF2\r\n");
    write(kFuncFile,
          "Intro\r\n[get_wordfromstring]\r\nthe word\r\n[List_Get_Word]\r\nlist word\r\n"
          "[Get_CountWordInString]\r\ncount words\r\n[\xEF\xF0\xE8\xE2\xE5\xF2]\r\nhello\r\n");
  }
  Script s;
  std::filesystem::path dir_;
};

TEST_F(HelpModel, EntriesAreFoundCaseBlindAtTheirFirstHeading) {
  standardFiles();
  HelpBrowser h(s.prompts());
  h.Execute(programDir(), "");
  // Positions count one character a line break, CR LF included.
  EXPECT_EQ(h.entryOf("Get_WordFromString"), 6);
  // The looked-up name is trimmed and compared without regard to case.
  EXPECT_EQ(h.entryOf("  GET_WORDFROMSTRING "), 6);
  EXPECT_EQ(h.entryOf("\xCF\xF0\xE8\xE2\xE5\xF2"), static_cast<int>(h.description().find("[\xEF")));
  EXPECT_EQ(h.entryOf(""), -1);
  EXPECT_EQ(h.entryOf("Missing"), -1);
  // CR LF is loaded as one line break, so "Intro" (5 characters) plus one break puts the first
  // heading at position 6.
  EXPECT_EQ(h.description().find('\r'), std::string::npos);
}

TEST_F(HelpModel, OpeningSelectsTheFirstEntryAndShowsIt) {
  standardFiles();
  HelpBrowser h(s.prompts());
  h.Execute(programDir(), "");
  // Timer1Timer finishes opening: it selects the first list entry, selects that entry's heading in
  // the description and makes the list active. It asks nothing when there is no initial search.
  h.Timer1Timer();
  EXPECT_EQ(h.selectedIndex, 0);
  EXPECT_EQ(h.descriptionSelection.start, 6);
  EXPECT_EQ(h.descriptionSelection.length,
            static_cast<int>(std::string("[Get_WordFromString]").size()));
  EXPECT_EQ(h.activePane, HelpPane::List);
  EXPECT_TRUE(s.asked.empty());
}

TEST_F(HelpModel, AListSearchAsksAtEveryHit) {
  standardFiles();
  struct Case {
    const char* what;
    int mode;
    std::string text;
    std::deque<HelpAnswer> answers;
    int selected;
    int questions;
    bool exhausted;
  };
  // Each hit is selected, presented and asked about with kFound. Yes stops there, and No moves on.
  // Running out of hits, or Cancel, shows kListExhausted followed by the search text, with the
  // selection left on the last hit presented. Mode 0 matches anywhere in a name, and mode 1 only
  // at its start. Timer1Timer is not called here, so a search with no hit leaves the selection at
  // -1.
  const Case cases[] = {
      {"contains, first accepted", 0, "Word", {HelpAnswer::Yes}, 0, 1, false},
      {"contains, second accepted", 0, "word", {HelpAnswer::No, HelpAnswer::Yes}, 1, 2, false},
      {"contains, none accepted",
       0,
       "word",
       {HelpAnswer::No, HelpAnswer::No, HelpAnswer::No},
       2,
       3,
       true},
      // Cancel at the first hit still says nothing more was found; the entry stays.
      {"cancel", 0, "word", {HelpAnswer::Cancel}, 0, 1, true},
      // A prefix: get_w begins Get_WordFromString, not List_Get_Word.
      {"begins", 1, "get_w", {HelpAnswer::No}, 0, 1, true},
      {"Cyrillic, case-blind", 0, "\xEF\xF0\xC8", {HelpAnswer::Yes}, 3, 1, false},
      {"nothing", 0, "zzz", {}, -1, 0, true},
  };
  for (const auto& c : cases) {
    Script script;
    script.answers = c.answers;
    HelpBrowser h(script.prompts());
    h.Execute(programDir(), "");
    // ListFuncEnter makes the list the pane that Search looks in.
    h.ListFuncEnter();
    h.Search(c.mode, c.text);
    EXPECT_EQ(h.selectedIndex, c.selected) << c.what;
    EXPECT_EQ(static_cast<int>(script.asked.size()), c.questions) << c.what;
    for (const auto& q : script.asked) EXPECT_EQ(q, kFound);
    ASSERT_EQ(script.shown.size(), c.exhausted ? 1u : 0u) << c.what;
    if (c.exhausted) {
      EXPECT_EQ(script.shown[0], std::string(kListExhausted) + c.text);
    }
  }
}

TEST_F(HelpModel, TheEditorsSelectionIsSearchedAfterTheFirstEntryIsShown) {
  standardFiles();
  s.answers = {HelpAnswer::No, HelpAnswer::Yes};
  HelpBrowser h(s.prompts());
  // The argument is trimmed into InitialSearch; Timer1Timer runs a contains search for it after
  // showing the first entry, and the search text is kept in SearchText.
  h.Execute(programDir(), "  Get_WordFromString ");
  EXPECT_EQ(h.InitialSearch, "Get_WordFromString");
  h.Timer1Timer();
  EXPECT_EQ(s.asked.size(), 1u);  // one entry contains it
  EXPECT_EQ(h.SearchText, "Get_WordFromString");
}

TEST_F(HelpModel, TheDescriptionSearchGoesOnFromTheNextCharacter) {
  standardFiles();
  HelpBrowser h(s.prompts());
  h.Execute(programDir(), "");
  h.RE_FuncEnter();
  s.answers = {HelpAnswer::No, HelpAnswer::Yes};
  // In the description each search starts one character after the current selection, so the No
  // answer moves on to the next occurrence; the position returned becomes the selection start.
  const int found = h.Search(0, "word");
  EXPECT_EQ(s.asked.size(), 2u);
  EXPECT_EQ(h.descriptionSelection.start, found);
  EXPECT_GT(found, 0);
  EXPECT_EQ(h.activePane, HelpPane::Description);
  // Past the last hit: -1 and the message.
  s.answers = {HelpAnswer::No, HelpAnswer::No, HelpAnswer::No, HelpAnswer::No, HelpAnswer::No,
               HelpAnswer::No, HelpAnswer::No, HelpAnswer::No, HelpAnswer::No};
  EXPECT_EQ(h.Search(0, "word"), -1);
  EXPECT_EQ(s.shown.back(), std::string(kDescriptionExhausted) + "word");
}

TEST_F(HelpModel, OkTakesWhatWasUsedLast) {
  standardFiles();
  {
    HelpBrowser h(s.prompts());
    h.Execute(programDir(), "");
    h.Timer1Timer();
    // ListFuncClick(2) selects the third line, and OK copies it with its blanks trimmed.
    h.ListFuncClick(2);
    h.close(true);
    EXPECT_EQ(s.clipboard, std::vector<std::string>{"Get_CountWordInString"});
    // Closing empties the loaded list.
    EXPECT_TRUE(h.listLines().empty());
  }
  s.clipboard.clear();
  {
    HelpBrowser h(s.prompts());
    h.Execute(programDir(), "");
    h.Timer1Timer();
    h.RE_FuncEnter();
    // The selection {0, 5} covers "Intro" at the start of the description.
    h.descriptionSelection = {0, 5};
    h.close(true);
    EXPECT_EQ(s.clipboard, std::vector<std::string>{"Intro"});
  }
  s.clipboard.clear();
  {
    HelpBrowser h(s.prompts());
    h.Execute(programDir(), "");
    h.RE_FuncEnter();
    h.descriptionSelection = {};
    h.close(true);  // the description used last, nothing selected: nothing
    // The same browser opens again after close, and Cancel copies nothing.
    h.Execute(programDir(), "");
    h.Timer1Timer();
    h.close(false);  // Cancel takes nothing
    EXPECT_TRUE(s.clipboard.empty());
  }
  HelpBrowser h(s.prompts());
  h.Execute(programDir(), "");
  // A double click on a valid line sets ChosenIndex; a negative index is refused.
  EXPECT_TRUE(h.ListFuncDblClick(1));
  EXPECT_EQ(h.ChosenIndex, 1);
  EXPECT_FALSE(h.ListFuncDblClick(-1));
}

TEST_F(HelpModel, PaneHandlersAndThePopUp) {
  standardFiles();
  HelpBrowser h(s.prompts());
  h.Execute(programDir(), "");
  h.Timer1Timer();
  h.RE_FuncEnter();
  // Entering the description disables the match search and shows the in-list item, and leaving it
  // reverses both.
  EXPECT_FALSE(h.matchesEnabled);
  EXPECT_TRUE(h.inListVisible);
  EXPECT_EQ(h.ChosenIndex, -1);
  h.RE_FuncExit();
  EXPECT_TRUE(h.matchesEnabled);
  EXPECT_FALSE(h.inListVisible);
  // "в списке ...": the description's selection without its brackets searches the list.
  h.descriptionSelection = {h.entryOf("List_Get_Word"), 15};
  s.answers = {HelpAnswer::Yes};
  h.N5Click();
  EXPECT_EQ(h.selectedIndex, 1);
  EXPECT_EQ(h.activePane, HelpPane::List);
  // The input boxes propose the last search text; Cancel searches nothing.
  s.inputs = {std::nullopt};
  // Cancelling the input box must start no search, so no question is added.
  const std::size_t asked = s.asked.size();
  h.N2Click();
  EXPECT_EQ(s.inputCaptions.back(), kSearchMatches);
  EXPECT_EQ(s.asked.size(), asked);
  // " count " is trimmed to "count" before the contains search, which hits only the list line at
  // index 2.
  s.inputs = {std::string(" count ")};
  s.answers = {HelpAnswer::Yes};
  h.N3Click();
  EXPECT_EQ(s.inputCaptions.back(), kSearchContains);
  EXPECT_EQ(h.selectedIndex, 2);
  EXPECT_EQ(h.SearchText, "count");
  h.Clipboard1Click();
  // The clipboard item copies the selected list line as loaded, blanks included, whereas OK trims
  // it.
  EXPECT_EQ(s.clipboard.back(), "  Get_CountWordInString ");
}

TEST_F(HelpModel, MissingFilesShowTheDesignTextsAtEveryOpening) {
  HelpBrowser h(s.prompts());
  for (int opening = 0; opening < 2; ++opening) {
    h.Execute(programDir(), "");
    // With neither file present, the list and the description show fixed texts, and these are
    // rebuilt at every Execute, not only the first.
    EXPECT_EQ(h.listLines(),
              (std::vector<std::string>{std::string(kNotFound), "", std::string(kListFileLine)}));
    EXPECT_EQ(h.description(), std::string(kNotFound) + "\n\n" + std::string(kFuncFileLine));
    h.Timer1Timer();
    h.close(true);
  }
}

// Generated bytes followed by a megabyte of 'x' in the list, and a lone CR in the description,
// must load, and every search over them must end; the test only checks that it finishes.
TEST_F(HelpModel, AnyBytesLoadAndSearchesEnd) {
  std::string binary;
  for (int i = 0; i < 4096; ++i) binary += static_cast<char>(i * 37 % 256);
  write(kListFile, binary + std::string(1 << 20, 'x'));
  write(kFuncFile, binary + "\r" + binary);
  HelpBrowser h(s.prompts());
  h.Execute(programDir(), "x");
  s.answers.assign(100, HelpAnswer::No);
  h.Timer1Timer();  // every hit answered No: the search ends at the list's end
  h.RE_FuncEnter();
  h.Search(0, "\x01");
  h.close(true);
  SUCCEED();
}

TEST_F(HelpModel, ABlankListLineFindsNothing) {
  // A blank list line becomes entry 0 but matches no heading, not even the empty "[]", so nothing
  // in the description is selected.
  write(kListFile, "   \r\nName\r\n");
  write(kFuncFile, "[]\r\n[Name]\r\n");
  HelpBrowser h(s.prompts());
  h.Execute(programDir(), "");
  h.Timer1Timer();
  EXPECT_EQ(h.selectedIndex, 0);
  EXPECT_EQ(h.descriptionSelection.length, 0);
}

// The generated files list every registered routine and constant, each with its entry.
TEST(GeneratedHelp, EveryRegisteredNameHasItsEntry) {
  // KVORAN_HELPGEN names a program that is run with a temporary directory as its argument and must
  // exit with status zero.
  const auto dir =
      std::filesystem::temp_directory_path() / ("kv_helpgen_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  ASSERT_EQ(std::system((std::string(KVORAN_HELPGEN) + " " + dir.string()).c_str()), 0);
  const auto names = readFileBytes((dir / std::string(kListFile)).string());
  const auto entries = readFileBytes((dir / std::string(kFuncFile)).string());
  std::filesystem::remove_all(dir);
  ASSERT_TRUE(names && entries);
  // Each name must appear as its own CR LF ended list line and as a bracketed heading in the
  // description file.
  for (const char* name : {"IntToStr", "Get_WordFromString", "BMP_Show", "RRose_Close",
                           "Kvoran_Version", "varEmpty", "True"}) {
    EXPECT_NE(names->find(std::string(name) + "\r\n"), std::string::npos) << name;
    EXPECT_NE(entries->find("[" + std::string(name) + "]\r\n"), std::string::npos) << name;
  }
  // A heading is followed directly by its declaration: a routine's signature, or a constant with
  // its value.
  EXPECT_NE(entries->find("[Get_WordFromString]\r\nfunction Get_WordFromString("),
            std::string::npos);
  EXPECT_NE(
      entries->find("[Kvoran_Version]\r\nconst Kvoran_Version: string = '1.58  (19.05.2009)';"),
      std::string::npos);
}

}  // namespace
}  // namespace kv::app
