/*
 * Provides the file-dialog entry points. Each one ignores its arguments and returns a fixed
 * result: nullptr, an empty string, false or a default-constructed request.
 */
#include "library/file_dialogs.h"

// TODO: stubs until the routines land.
namespace kv::lib {
// The passed pointer is not stored, and fileDialogs still returns nullptr.
FileDialogs* setFileDialogs(FileDialogs*) {
  return nullptr;
}
FileDialogs* fileDialogs() {
  return nullptr;
}
std::string SelectFile_Open(const std::string&, const std::string&, const std::string&,
                            const std::string&) {
  return {};
}
std::string SelectFile_Save(const std::string&, const std::string&, const std::string&,
                            const std::string&) {
  return {};
}
std::string SelectDir(const std::string&) {
  return {};
}
// The directory string is left unchanged.
bool SelectDir_WithCreate(std::string&) {
  return false;
}
FileDialogRequest MakeFileDialogRequest(FileDialogRequest::Kind, const std::string&,
                                        const std::string&, const std::string&,
                                        const std::string&) {
  return {};
}

}  // namespace kv::lib
