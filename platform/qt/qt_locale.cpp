/*
 * Makes Japanese the process's default locale and installs Qt's own qtbase Japanese translations
 * from Qt's translations folder, reporting whether they loaded.
 */
#include "platform/qt/qt_locale.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace kelvara {

bool install_japanese_translations(QCoreApplication& app) {
  const QLocale japanese(QLocale::Japanese, QLocale::Japan);
  QLocale::setDefault(japanese);
  // Parented to the application, which frees the installed translator with it; a translator that
  // fails to load is deleted at once instead.
  auto* translator = new QTranslator(&app);
  if (!translator->load(japanese, QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return false;
  }
  QCoreApplication::installTranslator(translator);
  return true;
}

}  // namespace kelvara
