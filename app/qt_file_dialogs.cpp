/*
 * Turns the library's file and folder requests into configured QFileDialog runs and brings the
 * chosen names back as CP1251. selectFile runs selectFileWithFilter and then adds the default
 * extension. The two folder choosers share chosenFolder. Every accepted name goes through
 * chosenName, which uses Cp1251Name's round trip to refuse a name with no CP1251 form and reports
 * it in an error box. Paths sent into the dialogs are first converted by kv::osPath.
 */
#include "app/qt_file_dialogs.h"

#include <QFileDialog>

#include "library/base/user_messages.h"
#include "library/dialogs/modal.h"
#include "platform/cp1251.h"
#include "platform/file_io.h"
#include "platform/file_names.h"
#include "platform/qt_text.h"

namespace kv::app {

namespace {

// "Имя файла не представимо в кодировке: %s" would be a new text; the platform's own is used.
constexpr std::string_view kUnrepresentable = "Invalid file name: ";

// The OS form of a CP1251 path, which QString::fromStdString reads as UTF-8.
QString osQt(const std::string& cp1251Path) {
  return QString::fromStdString(kv::osPath(cp1251Path));
}

// An empty name, which is what a cancelled chooser gives, returns nullopt and shows no message.
// Otherwise it returns the CP1251 form, or nullopt after an error box when the name has none.
std::optional<std::string> chosenName(const QString& name) {
  if (name.isEmpty()) return std::nullopt;
  std::optional<std::string> cp = Cp1251Name(name);
  if (!cp)
    lib::showUserMessage(std::string(kUnrepresentable) + name.toStdString(),
                         lib::MessageIcon::Error);
  return cp;
}

}  // namespace

QStringList QtNameFilters(std::string_view filter) {
  QStringList filters;
  std::size_t start = 0;
  // Each pass takes one "description|pattern" pair. For "PAS-files|*.pas|All|*.*", bar=9 and
  // end=15 give ("PAS-files", "*.pas"), then start=16. bar=19 and end=npos give ("All", "*.*") and
  // stop. A trailing '|' moves start to the filter's size and ends the loop. A description with no
  // bar after it is dropped.
  while (start < filter.size()) {
    const std::size_t bar = filter.find('|', start);
    if (bar == std::string_view::npos) break;
    const std::size_t end = filter.find('|', bar + 1);
    const std::string_view description = filter.substr(start, bar - start);
    const std::string_view pattern =
        filter.substr(bar + 1, (end == std::string_view::npos ? filter.size() : end) - bar - 1);
    QString patterns = toQt(pattern);
    // "*.pas;*.inc" becomes "*.pas *.inc", the space-separated list inside Qt's parentheses.
    patterns.replace(';', ' ');
    filters << toQt(description) + " (" + patterns + ")";
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return filters;
}

// Converts to CP1251 and back. A character with no byte in the code page comes back different, so
// a mismatch refuses the name rather than returning it changed.
std::optional<std::string> Cp1251Name(const QString& name) {
  const std::string cp = cp1251::fromUtf16(name.toStdU16String());
  if (cp1251::toUtf16(cp) != name.toStdU16String()) return std::nullopt;
  return cp;
}

std::optional<std::string> QtFileDialogs::selectFile(const lib::FileDialogRequest& request) {
  auto chosen = selectFileWithFilter(request);
  if (!chosen) return std::nullopt;
  std::string name = std::move(chosen->fileName);
  // Callers of the plain form expect the default extension on a name typed without one.
  if (!request.defaultExt.empty() && kv::extensionOf(name).empty())
    name += "." + request.defaultExt;
  return name;
}

std::optional<lib::FileDialogResult> QtFileDialogs::selectFileWithFilter(
    const lib::FileDialogRequest& request) {
  const bool save = request.kind == lib::FileDialogRequest::Kind::Save;
  QFileDialog dialog(parent_, toQt(request.title));
  // A save accepts a name that does not exist yet; an open accepts only an existing file.
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dialog.setOption(QFileDialog::ReadOnly, false);
  // The overwrite question is asked by the dialog (its default for a save).
  const QStringList filters = QtNameFilters(request.filter);
  if (!filters.isEmpty()) {
    dialog.setNameFilters(filters);
    // filterIndex is 1-based. 0, or 3 with two filters, falls back to the first entry.
    const int index =
        request.filterIndex >= 1 && request.filterIndex <= filters.size() ? request.filterIndex : 1;
    dialog.selectNameFilter(filters[index - 1]);
  }
  if (!request.initialDir.empty()) dialog.setDirectory(osQt(request.initialDir));
  if (!request.fileName.empty()) dialog.selectFile(osQt(request.fileName));
  if (lib::dialogs::runModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
    return std::nullopt;
  std::optional<std::string> name = chosenName(dialog.selectedFiles().first());
  if (!name) return std::nullopt;
  // Converted back to 1-based. When the selected filter is not in the list, for example when no
  // filters were given, the request's own index is returned.
  const int index = static_cast<int>(filters.indexOf(dialog.selectedNameFilter()));
  return lib::FileDialogResult{std::move(*name), index < 0 ? request.filterIndex : index + 1};
}

namespace {

// The folder chooser: the one the user confirmed, an empty name when cancelled.
QString chosenFolder(QWidget* parent, const QString& title, const QString& startDir) {
  QFileDialog dialog(parent, title, startDir);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  if (lib::dialogs::runModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
    return {};
  return dialog.selectedFiles().first();
}

}  // namespace

std::optional<std::string> QtFileDialogs::selectFolder(const std::string& title) {
  // Takes a title and no start folder, while selectFolderWithCreate takes a start folder and no
  // title.
  return chosenName(chosenFolder(parent_, toQt(title), {}));
}

std::optional<std::string> QtFileDialogs::selectFolderWithCreate(const std::string& startDir) {
  return chosenName(chosenFolder(parent_, {}, osQt(startDir)));
}

}  // namespace kv::app
