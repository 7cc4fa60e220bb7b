// zk_maskpreview: builds a mask from its .dbm file over the table of a
// SQLite database file (the demo database of local mode) and shows it in an
// MDI frame, maximised, as the program shows its masks.
//
//   zk_maskpreview DATABASE.db MASK.dbm [MASK.dbm ...]
#include "core/placeholders/Placeholders.h"
#include "masks/window/MaskBuilder.h"
#include "masks/window/MaskDlg.h"
#include "platform/db/Connection.h"
#include "tests/masks/support/testservices.h"

#include <QApplication>
#include <QFileInfo>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QTextStream>

namespace {

// Runs masks outside the full program. main() opens the database, fills the service values, and
// gives a MaskBuilder one mask file after the other. The builder gets its services from
// PreviewServices, which turns a mask window into a tab of the MDI area and returns macro text
// unexpanded. The connection and the area must exist before the services that refer to them.
class PreviewServices : public zk::test::TestServices
{
public:
    PreviewServices(zk::db::Connection &connection, QMdiArea *area)
        : TestServices(connection)
        , m_area(area)
    {
    }
    void showMaskWindow(TfrmMaske *window) override
    {
        // The data source is attached first, so the mask is already tied to its table when it
        // appears.
        attachDataSource(window);
        QMdiSubWindow *sub = m_area->addSubWindow(window);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->showMaximized();
    }
    QString expandMacros(const MarkedText &text, const QString &, TfrmMaske &, bool) override { return text.text(); }

private:
    QMdiArea *m_area;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    QTextStream err(stderr);
    if (args.size() < 2) {
        err << "Aufruf: zk_maskpreview DATENBANK.db MASKE.dbm [MASKE.dbm ...]" << Qt::endl;
        return 2;
    }
    const QFileInfo file(args.at(0));
    zk::db::ConnectionSettings settings;
    settings.engine = zk::db::Engine::SQLite;
    // Folder and file name are passed separately, and a relative argument becomes absolute:
    // Demo.db started in /work gives the folder /work.
    settings.folder = file.absolutePath();
    settings.fileName = file.fileName();
    const std::unique_ptr<zk::db::Connection> db = zk::db::Connection::create(settings);
    // SQLite by default creates a missing file on opening, so a mistyped name is caught by
    // isFile() before open() is tried.
    if (!file.isFile() || !db->open()) {
        err << "Datenbank " << args.at(0) << " kann nicht geöffnet werden." << Qt::endl;
        return 1;
    }

    QMainWindow frame;
    frame.setWindowTitle(QStringLiteral("Zalkor"));
    auto *area = new QMdiArea(&frame);
    area->setViewMode(QMdiArea::TabbedView);
    area->setTabsClosable(true);
    frame.setCentralWidget(area);

    PreviewServices services(*db, area);
    // The first mask decides the folder for all of them. absolutePath() ends without a slash, so
    // one is added.
    services.values.maskFolder = QFileInfo(args.at(1)).absolutePath() + u'/';
    services.values.databaseFolder = QFileInfo(args.at(0)).absolutePath() + u'/';
    services.values.databaseAlias = QStringLiteral("DEMO");
    services.values.gridEvenColor = QColor(0xF2, 0xF2, 0xF2);
    services.values.extensions = {QStringLiteral(".DWG"), QStringLiteral(".PDF"), QStringLiteral(".DXF")};
    services.values.tickedExtensions = services.values.extensions;

    zk::masks::MaskBuilder builder(services);
    for (const QString &mask : args.mid(1)) {
        // A mask that fails is reported and the loop goes on, so the frame opens with the others.
        if (!builder.CreateMDIChild(mask, QString()))
            err << "Maske " << mask << " wurde nicht aufgebaut." << Qt::endl;
    }
    // Without a window manager (Xvfb) maximising does nothing: take the screen.
    frame.setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
    frame.showMaximized();
    return app.exec();
}
