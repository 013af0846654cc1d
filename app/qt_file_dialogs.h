// The library's file dialogs over Qt's: the request's CP1251 filter ("description|pattern|")
// becomes Qt's name filters, the chosen name comes back as CP1251 with the filter entry the
// user left chosen. A name typed without extension comes back without one from
// selectFileWithFilter (the caller picks it from the chosen type); selectFile adds defaultExt. A
// chosen name that has no CP1251 form is refused with a message naming it (it could only come back
// changed).
#pragma once

#include <QString>
#include <QStringList>

#include "library/files/file_dialogs.h"

class QWidget;

namespace kv::app {

class QtFileDialogs : public lib::FileDialogs {
 public:
  // parent: the window the dialogs are modal to (may be null).
  explicit QtFileDialogs(QWidget* parent = nullptr) : parent_(parent) {}
  void setParent(QWidget* parent) { parent_ = parent; }

  std::optional<std::string> selectFile(const lib::FileDialogRequest& request) override;
  std::optional<lib::FileDialogResult> selectFileWithFilter(
      const lib::FileDialogRequest& request) override;
  std::optional<std::string> selectFolder(const std::string& title) override;
  std::optional<std::string> selectFolderWithCreate(const std::string& startDir) override;

 private:
  QWidget* parent_;
};

// "PAS-files|*.pas|All|*.*" -> {"PAS-files (*.pas)", "All (*.*)"}; ';' separates patterns.
QStringList QtNameFilters(std::string_view cp1251Filter);
// The CP1251 text of a chosen name, or nullopt when a character has no byte in the code page.
std::optional<std::string> Cp1251Name(const QString& name);

}  // namespace kv::app
