/*
 * Keeps a main window's toolbar and dock arrangement as Base64 text under "State" in the given ini
 * section. Both functions pass the same layout version, because Qt refuses to restore a state
 * saved under a different one.
 */
#include "core/widgets/BarLayout.h"

#include "platform/ini/IniFile.h"

#include <QFileInfo>
#include <QMainWindow>

namespace zk::widgets {

namespace {
constexpr int kLayoutVersion = 1;
}

void loadBarLayout(QMainWindow &window, const QString &menuIni, const QString &section)
{
    if (menuIni.isEmpty() || !QFileInfo::exists(menuIni))
        return;
    const zk::ini::IniFile ini(menuIni);
    const QString state = ini.readString(section, QStringLiteral("State"));
    if (!state.isEmpty())
        window.restoreState(QByteArray::fromBase64(state.toLatin1()), kLayoutVersion);
}

void saveBarLayout(const QMainWindow &window, const QString &menuIni, const QString &section)
{
    // Only the folder has to exist here, whereas loading needs the file itself.
    if (menuIni.isEmpty() || !QFileInfo(QFileInfo(menuIni).absolutePath()).isDir())
        return;
    zk::ini::IniFile ini(menuIni);
    ini.writeString(section, QStringLiteral("State"), QString::fromLatin1(window.saveState(kLayoutVersion).toBase64()));
    if (!ini.save())
        qWarning("Zalkor: a bar layout could not be saved: %s", qPrintable(ini.errorString()));
}

} // namespace zk::widgets
