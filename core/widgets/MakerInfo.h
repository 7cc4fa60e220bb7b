#pragma once
// Addresses and programs of the maker's deployment: the web help, the
// homepage, the contact addresses of the about box and the remote-support
// program that ships beside Zalkor.

#include <QString>

namespace MakerInfo {

// The help page; the window's help context number is appended.
inline const QString HelpAddress = QStringLiteral("https://www.ostrand.example/help/index.html?contextid=");
inline const QString Homepage = QStringLiteral("https://www.ostrand.example/");
inline const QString ContactMail = QStringLiteral("support@ostrand.example");
inline const QString ContactWeb = QStringLiteral("https://www.ostrand.example/zalkor");
// Lies in the program's own folder.
inline const QString RemoteSupportProgram = QStringLiteral("ZalkorFernwartung");

} // namespace MakerInfo
