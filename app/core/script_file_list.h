// The script page's file list: full names of script files with their name parts, one
// selection for both, kept in two files of the program's directory in step, and the list's
// commands. No widgets: the window shows the names and the selection and forwards the user's
// clicks; what the commands show goes through the script page's view.
//
//   ScriptFileList list(programDir, page, memo, view);
//   list.Load();                       // at start, after CurrentScriptFile is known
//   list.ListFiles_ShortClick(i, true); // the user picked entry i
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/core/script_page.h"
#include "engine/editor/memo_model.h"

namespace kv::app {

class ScriptFileList {
 public:
  // What the list widget hears.
  class Observer {
   public:
    virtual ~Observer() = default;
    // The entries or the selection changed.
    virtual void listChanged() {}
  };

  ScriptFileList(std::string programDir, ScriptPage& page, editor::SyntaxMemoModel& memo,
                 ScriptPageView& view);

  void setObserver(Observer* observer) { observer_ = observer; }

  const std::vector<std::string>& fullNames() const { return full_; }
  // The visible names: the name part of each full name.
  std::vector<std::string> shortNames() const;
  int count() const { return static_cast<int>(full_.size()); }
  int selected() const { return selected_; }
  // The hint of the visible list: the full name of the entry the user picked last.
  const std::string& hint() const { return hint_; }

  // The start-up load: both files when they exist, both lists cleared when their lengths
  // differ, then the current script selected and FileListIndex set.
  void Load();

  // Selection made by code (no switch): name's index, or -1 and nothing selected.
  int SelectFile(const std::string& name);
  void Unselect();
  // Appends name when absent, saves, selects it; its index.
  int AddFile(const std::string& name);

  // --- Commands ---
  // The user selected an entry (a click or an arrow key); userAction false is a selection
  // made by code, which only moves the selection.
  void ListFiles_ShortClick(int index, bool userAction = true);
  void N23Click();  // add the open file
  void N33Click();  // list from a directory: create
  void N34Click();  // list from a directory: add
  void N31Click();  // remember this file as the current one
  void N24Click();  // remove the selected entry
  void N25Click();  // clear the list

  // The directory masks by syntax combo index.
  static std::string_view MaskOfSyntax(int index);
  std::string shortFileName() const;
  std::string fullFileName() const;

 private:
  void save() const;
  void changed();
  void setSelected(int index);
  // Empties the editor and names no file.
  void clearEditor();
  // Loads an existing file as the switch does; false when it does not exist.
  bool loadListed(const std::string& name);
  void fromDirectory(bool create);

  std::string programDir_;
  ScriptPage& page_;
  editor::SyntaxMemoModel& memo_;
  ScriptPageView& view_;
  Observer* observer_ = nullptr;
  std::vector<std::string> full_;
  int selected_ = -1;
  std::string hint_;
};

}  // namespace kv::app
