// Qt's own texts (the file dialogs, the standard buttons of boxes) in the program's language:
// Qt's Russian translations, as the system's Qt installs them (Debian: qt6-translations-l10n).
#pragma once

#include <memory>

class QTranslator;

namespace kv::app {

// Installs Qt's translations for the locale "ru" into the application; the translator stays
// installed while the returned object lives. Null when they are not installed on the system
// (Qt's texts then stay English).
std::unique_ptr<QTranslator> InstallQtTranslations();

}  // namespace kv::app
