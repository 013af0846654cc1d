// Writes the users' list of the calculator's script vocabulary (docs/functions.md) from the
// registration table: the routines by area of script functions, each declaration with its line of
// plain words (descriptions.h), the constants, the enumeration sets and the control classes.
//
//   funcdoc FILE           writes FILE
//   funcdoc --check FILE   exits 1, saying how to regenerate it, when FILE is not what
//                          funcdoc would write
#include <charconv>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/dispatch/areas.h"
#include "app/dispatch/binding_table.h"
#include "app/dispatch/function_table.h"
#include "platform/file_io.h"
#include "tools/funcdoc/descriptions.h"

namespace {

// The headings of the areas of script functions (app/dispatch/areas.cmake), by area name: an
// area's section lists the routines its wire function binds, in registration order.
struct AreaTitle {
  // Compared for equality with the name of each wiring from areaWirings; if two entries carried
  // the same name, the later one would win, since the search loop does not stop at a match.
  std::string_view area;
  // Printed as the section heading and, through anchorOf, as the target of the contents list's
  // link.
  std::string_view title;
};

// Every wired area must have an entry here or areaSections fails. The sections come out in
// areaWirings order, not in the order of this table.
constexpr AreaTitle kAreaTitles[] = {
    {"strings", "Strings, words, conversions and line lists"},
    {"files", "Dates, files, directories, drives and INI files"},
    {"own",
     "Message box, string edits, file names, mathematics, units, regular expressions and "
     "libraries"},
    {"introspection", "The script's own items"},
    {"database", "Databases"},
    {"viewers", "Lists, viewers and string grids"},
    {"net", "Network, shell and system"},
    {"graphics", "Drawing in the graphics window"},
    {"sound", "Sound"},
    {"encodings", "Checksums, Base64 and scramblers"},
    {"desktop", "Beeps, the screen and the main window's components"},
    {"message_window", "The message window and the event pump"},
    {"1c", "1C:Enterprise"},
    {"spreadsheet", "Spreadsheets"},
    {"rose", "Rational Rose"},
    {"numeric", "Random numbers, rounding and numeric methods"},
    {"variants", "Variants and controls"},
};

struct AreaSection {
  std::string_view title;
  // Indexes into scriptFunctions, ascending, because the binding loop walks the indexes upward.
  std::vector<std::size_t> routines;  // registration indexes
};

// Each area's routines, found by wiring the area alone; nothing when an area has no title, or
// a routine is bound by no area or by two (the message says which).
std::optional<std::vector<AreaSection>> areaSections() {
  std::vector<AreaSection> sections;
  // One slot per registered routine: -1 while no area has bound it, else the index in sections of
  // the area that did.
  std::vector<int> boundBy(kv::app::scriptFunctions().size(), -1);
  for (const kv::app::AreaWiring& area : kv::app::areaWirings()) {
    const AreaTitle* title = nullptr;
    for (const AreaTitle& t : kAreaTitles)
      if (t.area == area.name) title = &t;
    if (!title) {
      std::fprintf(stderr, "funcdoc: the area %s has no heading\n", std::string(area.name).c_str());
      return std::nullopt;
    }
    // A fresh table for each area, so a non-null call after wiring shows a routine bound by this
    // area alone.
    kv::app::BindingTable table;
    area.wire(table);
    AreaSection section{title->title, {}};
    for (std::size_t i = 0; i < boundBy.size(); ++i) {
      if (!table.at(i).call) continue;
      // A slot that is already set means an earlier area bound the same routine.
      if (boundBy[i] >= 0) {
        std::fprintf(stderr, "funcdoc: %s is bound by two areas\n",
                     std::string(kv::app::scriptFunctions()[i].name).c_str());
        return std::nullopt;
      }
      // Taken before the push below, so this is the index the current section will have.
      boundBy[i] = static_cast<int>(sections.size());
      section.routines.push_back(i);
    }
    sections.push_back(std::move(section));
  }
  // Only after every area is wired can an unbound routine be told apart from one a later area
  // binds.
  for (std::size_t i = 0; i < boundBy.size(); ++i)
    if (boundBy[i] < 0) {
      std::fprintf(stderr, "funcdoc: %s is bound by no area\n",
                   std::string(kv::app::scriptFunctions()[i].name).c_str());
      return std::nullopt;
    }
  return sections;
}

// The constants' groups, the same way: a group runs from its first constant to the next.
struct ConstantGroup {
  std::string_view first;
  std::string_view title;
};

constexpr ConstantGroup kConstantGroups[] = {
    {"mtWarning", "Message box kinds (`MessageDlg`'s DlgType)"},
    {"mbYes", "Message box buttons (`MessageDlg`'s Buttons)"},
    {"mrNone", "Modal results (`MessageDlg`'s answer)"},
    {"DRIVE_UNKNOWN", "Drive types (`GetListDrives`)"},
    {"ANSI_CHARSET", "Character-set codes"},
    {"exp_e", "The calculator and the current script"},
};

// Shown in the document's header comment and in the --check failure message, so both name the same
// command.
constexpr std::string_view kRegenerate = "cmake --build build --target functions_doc";

// A heading's anchor as the usual Markdown renderers make it: letters in lower case, digits,
// '-' and '_' kept, a blank made '-', everything else dropped.
std::string anchorOf(std::string_view heading) {
  std::string anchor;
  for (char c : heading) {
    if (c >= 'A' && c <= 'Z')
      anchor += static_cast<char>(c - 'A' + 'a');
    else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_')
      anchor += c;
    else if (c == ' ')
      anchor += '-';
  }
  return anchor;
}

// Each alternative of the constant's variant gets its own form. Strings are wrapped in single
// quotes with nothing escaped. A ConstantSource gets a sentence in place of a value, because its
// value depends on the running program and script.
std::string valueText(const kv::app::ScriptConstantEntry& constant) {
  using kv::app::ConstantSource;
  struct Visitor {
    std::string operator()(int v) const { return std::to_string(v); }
    std::string operator()(double v) const {
      char buf[32];
      // std::to_chars with no format gives the shortest text that reads back as the same double,
      // so 0.5 prints as "0.5".
      const auto end = std::to_chars(buf, buf + sizeof buf, v).ptr;
      return std::string(buf, end);
    }
    std::string operator()(std::string_view v) const { return "'" + std::string(v) + "'"; }
    std::string operator()(ConstantSource source) const {
      switch (source) {
        case ConstantSource::ProgramDir:
          return "the program's directory, with its trailing '/'";
        case ConstantSource::ScriptFile:
          return "the full name of the current script file ('' when the text has no file)";
        case ConstantSource::ScriptDir:
          return "the directory of that file, with its trailing '/' ('' when none)";
        case ConstantSource::ScriptFileShort:
          return "the name of that file without its directory";
      }
      // Reached only for a ConstantSource value outside the four cases, which then shows as an
      // empty cell.
      return {};
    }
  };
  return std::visit(Visitor{}, constant.value);
}

// The description of each routine by its registration index; empty where the table has none.
std::vector<std::string_view> descriptionsByIndex() {
  // Sized by the function count. Indexes with no description keep an empty view.
  std::vector<std::string_view> texts(kv::app::scriptFunctions().size());
  // A later entry for the same routine would overwrite an earlier one, but main runs
  // everyRoutineDescribed first and stops on duplicates.
  for (const auto& d : kv::tools::kRoutineDescriptions) texts[d.routine.index()] = d.text;
  return texts;
}

// Markdown text of a declaration in inline code: backquotes do not occur in the prototypes.
std::string areaRoutines(const std::vector<std::size_t>& routines) {
  const auto functions = kv::app::scriptFunctions();
  const auto texts = descriptionsByIndex();
  std::string text;
  for (std::size_t i : routines)
    text += "- `" + std::string(functions[i].prototype) + "`  \n  " + std::string(texts[i]) + "\n";
  return text;
}

// Writes rows for the half-open range [begin, end) of the constant registration.
std::string constantsTable(std::size_t begin, std::size_t end) {
  const auto constants = kv::app::scriptConstants();
  std::string text = "| Name | Type | Value |\n|---|---|---|\n";
  for (std::size_t i = begin; i < end; ++i)
    text += "| `" + std::string(constants[i].name) + "` | " + std::string(constants[i].typeName) +
            " | " + valueText(constants[i]) + " |\n";
  return text;
}

// Returns the constant count when no constant has this name; groupsCoverTheConstants rejects that
// value.
std::size_t constantIndex(std::string_view name) {
  const auto constants = kv::app::scriptConstants();
  for (std::size_t i = 0; i < constants.size(); ++i)
    if (constants[i].name == name) return i;
  return constants.size();
}

// The contents list and the sections are built from the same areas vector, so each link's anchor
// matches its heading.
std::string document(const std::vector<AreaSection>& areas) {
  const std::size_t functionCount = kv::app::scriptFunctions().size();
  const std::size_t constantCount = kv::app::scriptConstants().size();
  std::string text =
      "# Script functions and constants\n\n"
      "<!-- Written by tools/funcdoc from the registration table; `" +
      std::string(kRegenerate) +
      "` writes it again. -->\n\n"
      "The calculator adds its own vocabulary to the script engine's standard library: " +
      std::to_string(functionCount) + " functions, " + std::to_string(constantCount) +
      " constants, " + std::to_string(kv::app::scriptEnumSets().size()) + " enumeration sets and " +
      std::to_string(kv::app::scriptClasses().size()) +
      " control classes. Expressions and scripts in the calculator, batches of the automation "
      "object and `scriptrun --app` see them; plain `scriptrun` sees the standard library only.\n\n"
      "The declarations are the registered ones, in PascalScript. Scripts in C++Script, JScript "
      "and BasicScript call the same functions by the same names with the arguments in the same "
      "order; an argument with a default value (`= ...`) may be left out at the end, and a `var` "
      "parameter gives its new value back to the variable passed. Within an area the "
      "functions stand in the order they are registered, the order `fs_GetList` lists them "
      "in. Under each declaration a line says what the function gives, and what it gives for "
      "input it cannot use. Lists (`TStrings`) are string lists the script makes "
      "(`TStringList.Create`) and frees.\n\n"
      "## Functions by area\n\n";
  for (const AreaSection& area : areas)
    text += "- [" + std::string(area.title) + "](#" + anchorOf(area.title) + ") (" +
            std::to_string(area.routines.size()) + ")\n";
  text += "- [Constants](#constants) (" + std::to_string(constantCount) + ")\n";
  text += "- [Enumeration sets](#enumeration-sets)\n- [Control classes](#control-classes)\n";
  for (const AreaSection& area : areas)
    text += "\n### " + std::string(area.title) + "\n\n" + areaRoutines(area.routines);

  text += "\n## Constants\n";
  for (std::size_t g = 0; g < std::size(kConstantGroups); ++g) {
    const std::size_t begin = constantIndex(kConstantGroups[g].first);
    // A group ends where the next one begins; the last group runs to the end of the registration.
    const std::size_t end = g + 1 < std::size(kConstantGroups)
                                ? constantIndex(kConstantGroups[g + 1].first)
                                : constantCount;
    text += "\n### " + std::string(kConstantGroups[g].title) + "\n\n" + constantsTable(begin, end);
  }
  text +=
      "\nA line of `Kvoran_Consts.txt` in the program's directory adds a constant of the user's "
      "own; it never replaces one of these.\n";

  text +=
      "\n## Enumeration sets\n\n"
      "Each member is a constant; the members' values are 1, 2, 4, 8, ... in the order listed, "
      "and a script combines them by adding.\n\n"
      "| Set | Members |\n|---|---|\n";
  for (const auto& set : kv::app::scriptEnumSets()) {
    std::string members;
    std::string_view rest = set.members;
    // Doubles for each member: a set listing "a, b, c" gives a = 1, b = 2, c = 4.
    long value = 1;
    while (!rest.empty()) {
      const std::size_t comma = rest.find(',');
      std::string_view member = rest.substr(0, comma);
      while (!member.empty() && member.front() == ' ') member.remove_prefix(1);
      if (!members.empty()) members += ", ";
      members += "`" + std::string(member) + "` = " + std::to_string(value);
      value *= 2;
      // With no comma left, this member was the last, and the empty rest ends the loop.
      rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
    text += "| `" + std::string(set.typeName) + "` | " + members + " |\n";
  }

  text +=
      "\n## Control classes\n\n"
      "The classes of the controls that `fs_Create_RadioGroup` and `fs_Create_StringGrid` make; "
      "scripts use their properties and events.\n\n"
      "| Class | Ancestor |\n|---|---|\n";
  for (const auto& c : kv::app::scriptClasses())
    text += "| `" + std::string(c.className) + "` | `" + std::string(c.ancestorName) + "` |\n";
  return text;
}

// Each routine has exactly one description, and none is empty.
bool everyRoutineDescribed() {
  // Counts the descriptions for each registration index.
  std::vector<int> seen(kv::app::scriptFunctions().size());
  bool ok = true;
  for (const auto& d : kv::tools::kRoutineDescriptions) {
    // A duplicate and an empty text share one message. Unlike areaSections, this check keeps going
    // so that every problem is reported before it returns.
    if (++seen[d.routine.index()] > 1 || d.text.empty()) {
      std::fprintf(stderr, "funcdoc: %s is described twice or with an empty text\n",
                   std::string(kv::app::scriptFunctions()[d.routine.index()].name).c_str());
      ok = false;
    }
  }
  for (std::size_t i = 0; i < seen.size(); ++i)
    if (seen[i] == 0) {
      std::fprintf(stderr, "funcdoc: %s has no description in tools/funcdoc/descriptions.h\n",
                   std::string(kv::app::scriptFunctions()[i].name).c_str());
      ok = false;
    }
  return ok;
}

// Constant groups in registration order, the first at the first constant.
bool groupsCoverTheConstants() {
  std::size_t previous = 0;
  for (std::size_t g = 0; g < std::size(kConstantGroups); ++g) {
    const std::size_t at = constantIndex(kConstantGroups[g].first);
    // The first group must begin at constant 0, and each later one strictly after the one before.
    // Since a group runs up to the next group's start, this makes the groups cover every constant
    // once, in order. For example, with mbYes at 5 and mrNone at 3, the check fails.
    if (at >= kv::app::scriptConstants().size() || (g == 0 ? at != 0 : at <= previous))
      return false;
    previous = at;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // --check counts only as the first of exactly two arguments. Any other pair of arguments reaches
  // the usage message.
  const bool check = argc == 3 && std::string_view(argv[1]) == "--check";
  if (argc != 2 && !check) {
    std::fprintf(stderr, "usage: funcdoc [--check] FILE\n");
    // 64 is the usual exit status for a usage error.
    return 64;
  }
  // All three table checks run before FILE is read or written, so a failing table leaves FILE
  // untouched.
  if (!groupsCoverTheConstants()) {
    std::fprintf(stderr, "funcdoc: the constant groups are out of registration order\n");
    return 1;
  }
  const std::optional<std::vector<AreaSection>> areas = areaSections();
  if (!areas) return 1;
  if (!everyRoutineDescribed()) return 1;
  // FILE is the last argument in both forms of the command.
  const std::string path = argv[argc - 1];
  const std::string text = document(*areas);
  if (check) {
    // Compared byte for byte, so any difference counts as out of date, even one only in
    // whitespace.
    if (kv::readFileBytes(path) == text) return 0;
    std::fprintf(stderr,
                 "%s is out of date with the registration table; write it again with\n  %s\n",
                 path.c_str(), std::string(kRegenerate).c_str());
    return 1;
  }
  if (kv::writeFileAtomic(path, text)) return 0;
  std::fprintf(stderr, "funcdoc: cannot write %s\n", path.c_str());
  return 1;
}
