// Code-page-932 text at Qt's edge.
#ifndef PLATFORM_QTEXT_H
#define PLATFORM_QTEXT_H

#include <QString>
#include <string>
#include <string_view>

#include "platform/cp932.h"

namespace plat {

inline QString ToQ(const std::string& cp932) { return QString::fromStdString(ToUtf8(cp932)); }
// A UTF-8 literal as the text a window shows, through code page 932 like every text the system holds.
inline QString QJ(std::string_view utf8) { return ToQ(J(utf8)); }
inline std::string FromQ(const QString& text) { return FromUtf8(text.toStdString()); }
// False when some character of the text has no code-page-932 form; missing then lists each
// such character once, in the order they first appear.
bool TryFromQ(const QString& text, std::string& cp932, QString& missing);

}  // namespace plat

#endif
