#pragma once
// The main window's services for the mask tests: fixed settings, the tables
// of a test database on either engine, mask windows shown on their own over
// the program's own data set (MaskDataSet) of their table, and recording
// fakes of the core's text helpers ("%DATE" gives a fixed date, "<Field>" the
// record's value).

#include "core/context/Busy.h"
#include "masks/window/MaskFrame.h"
#include "masks/window/MaskServices.h"

#include <QHash>
#include <QStringList>

#include <functional>

namespace zk::db {
class Connection;
}

namespace zk::test {

class TestServices : public zk::masks::MaskServices
{
public:
    // The connection must outlive the services and the windows they show.
    explicit TestServices(zk::db::Connection &connection);

    zk::masks::MaskSettings values;
    // Opens the window's table when it is shown (false: it stays closed).
    bool openTables = true;
    // The WHERE line of the table's first selection ("Where ZKID = 1").
    QString where;
    QString fixedDate = QStringLiteral("05.03.2024");
    QHash<QString, QString> abbreviations; // Checkformacro
    bool editRight = true;
    QStringList openedUrls;
    QStringList shownWindows;
    QStringList labelCaptions;
    // Runs when a label caption is expanded (a question to the user may close
    // the window meanwhile).
    std::function<void(TfrmMaske &)> onLabelMacro;

    // A frame without a main window: it keeps what the mask shows on it.
    zk::masks::StandaloneMaskFrame maskFrame;
    int menuUpdates = 0;
    QStringList cancelledMacros;

    // The busy state the windows and the builder of these services set.
    BusyState busy;

    zk::masks::MaskSettings settings() const override { return values; }
    BusyState &busyState() override { return busy; }
    bool tableExists(const QString &table) override;
    // The windows bring their own data source (attachDataSource).
    zk::db::Connection *database() override { return nullptr; }
    zk::masks::MaskFrame &frame() override { return maskFrame; }
    void showMaskWindow(TfrmMaske *window) override;
    QWidget *messageParent() const override { return nullptr; }
    void updateMenuItems() override { ++menuUpdates; }
    void addWindowTab(TfrmMaske *, const QString &) override {}
    void setPreviewButtonDown(bool down) override { maskFrame.setPreviewButton(true, down); }
    void acceptDropsOn(QWidget *) override {}
    void cancelIniMacro(const QString &text) override { cancelledMacros << text; }
    // What showing does before the window appears: the program's data set
    // over the window's table (opened when openTables is set), without the
    // mask window's own dataset events.
    void attachDataSource(TfrmMaske *window);
    QString expandMacros(const MarkedText &text, const QString &field, TfrmMaske &mask, bool safe) override;
    std::optional<QString> checkForMacro(const QString &typed) override;
    QString labelMacros(const QString &caption, TfrmMaske &mask) override;
    bool checkForAccess(const QString &table, int right) override { return right != 3 || editRight; }
    // Shared searches run in the mask itself (no main window to route them).
    void runSharedSearch(TfrmMaske &mask, const QString &table, const QString &condition) override;
    bool openUrl(const QString &address) override;
    QString lastSearch() const override { return {}; }
    std::optional<QString> readFieldValue(const QString &table, const QString &field, const QString &keyField,
                                          const QString &key) override;

private:
    zk::db::Connection &m_connection;
};

} // namespace zk::test
