#pragma once
// The program holds its texts as UTF-8; Qt holds them as QString. Every crossing goes through
// these two, so no text is ever read in another encoding by accident.
#include <QString>
#include <string>

namespace kelvara {

inline QString to_qstring(const std::string& utf8) { return QString::fromStdString(utf8); }
inline std::string to_utf8(const QString& text) { return text.toStdString(); }

}  // namespace kelvara
