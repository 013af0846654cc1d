// The README's examples of the window, typed into the window offscreen: each expression of its
// first-expression table gives the result the table shows, and its conversion tree and script
// convert the numbers of its conversion table as it says.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "platform/cp1251.h"
#include "platform/qt_text.h"
#include "tests/app/window_fixture.h"

namespace kv::app {
namespace {

std::string readme() {
  std::ifstream in(KVORAN_README, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The text of the README's section that begins with the heading, up to the next "## ".
std::string section(const std::string& text, const std::string& heading) {
  const std::size_t at = text.find("\n" + heading + "\n");
  if (at == std::string::npos) return {};
  const std::size_t end = text.find("\n## ", at + 1);
  return text.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t from = 0;
  for (std::size_t nl; (nl = text.find('\n', from)) != std::string::npos; from = nl + 1)
    out.push_back(text.substr(from, nl - from));
  out.push_back(text.substr(from));
  return out;
}

// The cells of the table rows of a section (header and rule rows left out), each cell
// blank-trimmed and without the backquotes of inline code.
std::vector<std::vector<std::string>> tableRows(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  int row = 0;  // of the current table: 0 the header, 1 the rule
  for (const std::string& line : lines(text)) {
    if (line.size() < 2 || line.front() != '|') {
      row = 0;
      continue;
    }
    if (row++ < 2) continue;
    std::vector<std::string> cells;
    std::size_t from = 1;
    for (std::size_t bar; (bar = line.find('|', from)) != std::string::npos; from = bar + 1) {
      std::string cell = line.substr(from, bar - from);
      cell.erase(0, cell.find_first_not_of(' '));
      cell.erase(cell.find_last_not_of(' ') + 1);
      if (cell.size() >= 2 && cell.front() == '`' && cell.back() == '`')
        cell = cell.substr(1, cell.size() - 2);
      cells.push_back(cell);
    }
    rows.push_back(cells);
  }
  return rows;
}

// The fenced block that follows the first line of the text holding the caption.
std::string blockAfter(const std::string& text, const std::string& caption) {
  const std::size_t at = text.find(caption);
  if (at == std::string::npos) return {};
  const std::size_t fence = text.find("\n```", at);
  if (fence == std::string::npos) return {};
  const std::size_t body = text.find('\n', fence + 1) + 1;
  const std::size_t end = text.find("\n```", body - 1);
  return text.substr(body, end - body + 1);
}

std::string crlf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

class ReadmeExamples : public test::WindowFixture {};

TEST_F(ReadmeExamples, TheExpressionsGiveTheResultsShown) {
  const auto rows = tableRows(section(readme(), "## A first expression"));
  ASSERT_GE(rows.size(), 5u) << "the README's table of expressions";
  auto form = start();
  auto* editor = child<QPlainTextEdit>(*form, "RE_EvalExpr");
  for (const auto& row : rows) {
    ASSERT_EQ(row.size(), 2u) << row.front();
    editor->setPlainText(QString::fromUtf8(row[0]));
    child<QToolButton>(*form, "SpeedButton1")->click();
    EXPECT_TRUE(messages.empty()) << row[0] << ": " << cp1251::toUtf8(messages.front());
    messages.clear();
    EXPECT_EQ(cp1251::toUtf8(fromQt(child<QLabel>(*form, "Label_Res")->text())), row[1] + "  ")
        << row[0];
  }
}

// What the README says of the first number, shown on an Integer function.
TEST_F(ReadmeExamples, AnIntegerFunctionOfTheFirstNumberIsTheErrorTheReadmeNames) {
  ASSERT_NE(section(readme(), "## A first expression")
                .find("\"Incompatible types: 'Integer', 'Extended'\""),
            std::string::npos);
  auto form = start();
  child<QPlainTextEdit>(*form, "RE_EvalExpr")->setPlainText("DecToRoman(2026)");
  child<QToolButton>(*form, "SpeedButton1")->click();
  EXPECT_NE(fromQt(child<QLabel>(*form, "Label_Res")->text())
                .find("Incompatible types: 'Integer', 'Extended'"),
            std::string::npos);
}

TEST_F(ReadmeExamples, TheConversionTreeConvertsAsShown) {
  const std::string text = section(readme(), "## Unit conversion");
  const std::string tree = blockAfter(text, "\"Kvoran_UM_Func_Tree.txt\":");
  const std::string script = blockAfter(text, "\"Kvoran_UM_Script.pas\":");
  ASSERT_FALSE(tree.empty());
  ASSERT_FALSE(script.empty());
  dir.file("Kvoran_UM_Func_Tree.txt", cp1251::fromUtf8(crlf(tree)));
  dir.file("Kvoran_UM_Script.pas", cp1251::fromUtf8(crlf(script)));
  const auto rows = tableRows(text);
  ASSERT_GE(rows.size(), 3u) << "the README's table of conversions";

  auto form = start();
  auto* tabs = child<QTabWidget>(*form, "TN1");
  tabs->setCurrentIndex(TForm1::kPageConvert);
  ASSERT_TRUE(messages.empty()) << cp1251::toUtf8(messages.front());
  auto* nodes = child<QTreeWidget>(*form, "TV_Func_UM");
  for (const auto& row : rows) {
    ASSERT_EQ(row.size(), 3u) << row.front();
    QTreeWidgetItem* node = nullptr;
    for (QTreeWidgetItemIterator it(nodes); *it; ++it)
      if (cp1251::toUtf8(fromQt((*it)->text(0))).rfind(row[0] + "|", 0) == 0) node = *it;
    ASSERT_NE(node, nullptr) << row[0];
    nodes->setCurrentItem(node);
    child<QLineEdit>(*form, "Edit_UM_X")->setText(QString::fromUtf8(row[1]));
    child<QToolButton>(*form, "SB_Calc_UM")->click();
    EXPECT_EQ(child<QLineEdit>(*form, "Edit_UM_Res")->text().toStdString(), row[2]) << row[0];
  }
  EXPECT_TRUE(messages.empty());
}

}  // namespace
}  // namespace kv::app
