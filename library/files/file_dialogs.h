// File open/save and folder dialogs. The routines set up a request and hand it to the one
// process-wide FileDialogs implementation, which the application fills with Qt's dialogs;
// tests install a scripted one. With none installed every dialog counts as cancelled.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace kv::lib {

struct FileDialogRequest {
  enum class Kind { Open, Save };
  Kind kind = Kind::Open;
  std::string initialDir;  // CP1251, as the script gave it
  std::string fileName;    // the proposed file name
  std::string filter;      // "description|pattern|description|pattern|"
  int filterIndex = 1;     // 1-based
  std::string title;       // '' keeps the dialog's own caption
  std::string defaultExt;  // without the dot; '' for none
  // Options: open asks path-must-exist and file-must-exist, save asks overwrite-prompt and
  // path-must-exist; both hide read-only and allow resizing.
};

// The chosen file and the 1-based index of the filter entry chosen with it.
struct FileDialogResult {
  std::string fileName;
  int filterIndex = 1;
};

class FileDialogs {
 public:
  virtual ~FileDialogs() = default;
  // The chosen file (CP1251), nullopt when cancelled.
  virtual std::optional<std::string> selectFile(const FileDialogRequest& request) = 0;
  // The same with the filter the user left chosen. A name typed without extension may come
  // back without one: the caller adds it (the chosen type's, or defaultExt). The default
  // keeps the request's filter index.
  virtual std::optional<FileDialogResult> selectFileWithFilter(const FileDialogRequest& request) {
    std::optional<std::string> name = selectFile(request);
    if (!name) return std::nullopt;
    return FileDialogResult{std::move(*name), request.filterIndex};
  }
  // A folder browser with Title as its prompt; the chosen folder or nullopt.
  virtual std::optional<std::string> selectFolder(const std::string& title) = 0;
  // A folder chooser that may create folders, starting at startDir ('' for none).
  virtual std::optional<std::string> selectFolderWithCreate(const std::string& startDir) = 0;
};

// The installed implementation (not owned), nullptr when none; returns the previous one.
FileDialogs* setFileDialogs(FileDialogs* dialogs);
FileDialogs* fileDialogs();

// The chosen file name trimmed of blanks, '' on cancel.
std::string SelectFile_Open(const std::string& StartDir, const std::string& StartFN,
                            const std::string& sFilter, const std::string& Title);
std::string SelectFile_Save(const std::string& StartDir, const std::string& StartFN,
                            const std::string& sFilter, const std::string& Title);
// The chosen folder with a trailing separator, '' on cancel.
std::string SelectDir(const std::string& Title);
// Dir: the start folder (cleared when it does not exist), on OK the chosen one made normal
// by NormalDirName; true when that folder exists.
bool SelectDir_WithCreate(std::string& Dir);

// The request that SelectFile_Open / SelectFile_Save hand to the dialog.
FileDialogRequest MakeFileDialogRequest(FileDialogRequest::Kind kind, const std::string& StartDir,
                                        const std::string& StartFN, const std::string& sFilter,
                                        const std::string& Title);

}  // namespace kv::lib
