#pragma once
// The desktop program speaks Japanese throughout, also in what Qt draws itself.
class QCoreApplication;

namespace kelvara {

// Makes Japanese the default locale and loads Qt's own Japanese translations (Debian's
// qt6-translations-l10n), so that file dialogs, the page setup and the standard buttons speak
// Japanese. Returns false when the translations are not installed; Qt then stays English.
bool install_japanese_translations(QCoreApplication& app);

}  // namespace kelvara
