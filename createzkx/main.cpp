// CreateZKX: registers the data-set link type .zkx for the signed-in user so
// that the desktop opens links in Zalkor.

#include "createzkx/registration/CreateZkxWindow.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("CreateZKX"));
    QApplication::setOrganizationName(QStringLiteral("Ostrand"));
    TForm4 window;
    window.show();
    return app.exec();
}
