// Tellavo: a picture becomes a hole pattern for perforated sheet metal,
// written as a DXF file. Zalkor's picture editor starts it with the
// picture's path as the only argument; it also runs on its own.

#include "tellavo/workbench/TMain.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QScreen>
#include <QStandardPaths>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tellavo"));
    QApplication::setOrganizationName(QStringLiteral("Tellavo"));
    // Breeze icons whatever the desktop's theme, as in Zalkor.
    QIcon::setThemeName(QStringLiteral("breeze"));
    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    // Tellavo's own folder for its bar layout and tool settings, apart from
    // Zalkor's user folder.
    const QString folder = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
                               .filePath(QStringLiteral("Tellavo"));
    zk::tellavo::TMain window(arguments, folder);
    // The whole screen also where no window manager maximises.
    window.setGeometry(window.screen()->availableGeometry());
    window.showMaximized();
    return QApplication::exec();
}
