/*
 * Loads Qt's Russian "qtbase" catalogue from Qt's translations folder and installs it for the
 * whole application. It returns null if loading or installing fails, and the caller must keep the
 * translator alive.
 */
#include "app/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace kv::app {

std::unique_ptr<QTranslator> InstallQtTranslations() {
  auto translator = std::make_unique<QTranslator>();
  // "qtbase_ru.qm": the catalogue of Qt's widgets and dialogs.
  if (!translator->load(QLocale(QLocale::Russian), QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    return nullptr;
  if (!QCoreApplication::installTranslator(translator.get())) return nullptr;
  return translator;
}

}  // namespace kv::app
