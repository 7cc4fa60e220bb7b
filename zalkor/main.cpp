#include <QApplication>
#include <QMainWindow>

#include "core/version.h"

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zalkor"));
    QApplication::setApplicationVersion(QStringLiteral(ZALKOR_VERSION_TEXT));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Zalkor"));
    window.resize(1024, 768);
    window.show();
    return app.exec();
}
