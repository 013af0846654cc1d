// Date texts, files, directories, drives, INI files and the file dialogs.
#include "app/dispatch/binding_table.h"
#include "engine/runtime/values/errors.h"
#include "library/files/file_dialogs.h"
#include "library/files/files.h"
#include "library/files/ini_file.h"
#include "library/strings/dates.h"
#include "library/strings/str_basics.h"
#include "library/strings/str_convert.h"

namespace kv::app {

using namespace args;

// Each bindFn entry takes its arguments with the binder's default conversions. Only the entries
// with Trimmed or ForcedText change the texts before the call.
void wireDateAndFileFunctions(BindingTable& t) {
  t.add("IsNumber", bindFn<&lib::IsNumber>());
  t.add("IsDate", bindFn<&lib::IsDate>());
  t.add("NormalDateString", bindFn<&lib::NormalDateString>());
  t.add("Get_IDDate", bindFn<&lib::Get_IDDate>());
  t.add("IDDate_to_StringDate", bindFn<&lib::IDDate_to_StringDate>());
  t.add("GetPred_Date", bindFn<&lib::GetPred_Date>());
  t.add("GetNext_Date", bindFn<&lib::GetNext_Date>());
  // Both date texts are trimmed before the day count is taken.
  t.add("Get_Days_between_Dates", bindWith<&lib::Get_Days_between_Dates, Trimmed, Trimmed>());

  // The dialogs take every text trimmed and hand back a trimmed result.
  t.add("SelectFile_Open",
        bind([](Trimmed StartDir, Trimmed StartFN, Trimmed sFilter, Trimmed Title) {
          // Both file dialogs trim the routine's result as well as the four texts that go in.
          return lib::Trim(lib::SelectFile_Open(StartDir, StartFN, sFilter, Title));
        }));
  t.add("SelectFile_Save",
        bind([](Trimmed StartDir, Trimmed StartFN, Trimmed sFilter, Trimmed Title) {
          return lib::Trim(lib::SelectFile_Save(StartDir, StartFN, sFilter, Title));
        }));
  t.add("SelectDir",
        bind([](const std::string& Title) { return lib::AllTrim(lib::SelectDir(Title)); }));

  // A write the guard skips is silent; one that was due and failed reaches the script.
  t.add("PutToINI_StringParamW", bind([](const std::string& NameINI, const std::string& NameTop,
                                         const std::string& NameParam, const std::string& S) {
          // The checked write returns an empty text when it succeeds or is skipped. Any other text
          // is raised as the script's error, with that text as the message.
          const std::string failure =
              lib::PutToINI_StringParamChecked(NameINI, NameTop, NameParam, S);
          if (!failure.empty()) engine::raise(failure);
        }));
  // Read with the routine's trim on, and blank-trimmed again.
  t.add(
      "GetFromINI_StringParamDef", bind([](const std::string& NameINI, const std::string& NameTop,
                                           const std::string& NameParam, const std::string& Def) {
        // The final true turns on the routine's own trim before AllTrim runs.
        return lib::AllTrim(lib::GetFromINI_StringParamDef(NameINI, NameTop, NameParam, Def, true));
      }));

  t.add("GetFileAttr",
        bind([](Trimmed NameF, Out<int>& A) { return lib::GetFileAttr(NameF, A.value); }));
  t.add("SetFileAttr", bindWith<&lib::SetFileAttr, Trimmed, int>());
  t.add("kvCreateFile", bindWith<&lib::kvCreateFile, Trimmed>());
  t.add("CopyFile", bindFn<&lib::CopyFile>());
  t.add("RenameFile", bindFn<&lib::RenameFile>());
  t.add("MoveFile", bindFn<&lib::MoveFile>());
  t.add("GetUniFileName", bindFn<&lib::GetUniFileName>());
  t.add("GetFileSize", bindFn<&lib::GetFileSize>());
  t.add("GetFilesMaskSize", bindFn<&lib::GetFilesMaskSize>());
  t.add("GetFilesListSize", bindFn<&lib::GetFilesListSize>());
  t.add("GetListFiles", bindFn<&lib::GetListFiles>());
  t.add("GetCountFiles", bindFn<&lib::GetCountFiles>());
  // The directory text is trimmed before it is returned.
  t.add("GetWindowsDirectory", bind([] { return lib::Trim(lib::GetWindowsDirectory()); }));
  t.add("DirExist", bindFn<&lib::DirExist>());
  t.add("CreateDir", bindFn<&lib::CreateDir>());
  t.add("GetListDirs", bindFn<&lib::GetListDirs>());
  // DiskTypes, a text of drive-type numbers, must arrive as a text.
  t.add("GetListDrives", bindWith<&lib::GetListDrives, ForcedText, bool, std::int32_t, bool>());
  // The writable test is inverted here; Disk is passed untrimmed.
  t.add("ThisDiskIsReadOnly",
        bind([](const std::string& Disk) { return !lib::ThisDiskIsWritable(Disk); }));
  t.add("GetDiskSize", bindWith<&lib::GetDiskSize, Trimmed>());
  t.add("GetDiskFree", bindWith<&lib::GetDiskFree, Trimmed>());
  t.add("DiskExist", bindFn<&lib::DiskExist>());
}

}  // namespace kv::app
