#pragma once
// "Trumpf Geo": the review of the drawings the GEO export converts, with the
// TruTops machine whose GEO folder receives them.

#include <QDialog>
#include <QString>
#include <QStringList>

#include <memory>

class QComboBox;
class QPushButton;
class QTableView;

namespace zk::db {
class Connection;
}

namespace zk::trutops {

class ScratchTable;

struct PartDialogSettings
{
    QString databaseUser;
    QStringList machines; // the TruTops machine list
    QString layer;        // TCLayer
    QString format;       // TCFormat
    QString userIni;      // DB user + ".ini" in the user folder
};

class TfrmTCPart : public QDialog
{
    Q_OBJECT
public:
    // Creates the review table TCParts_ + user anew; created() tells whether
    // that worked (the reason in createError()).
    TfrmTCPart(zk::db::Connection &db, const PartDialogSettings &settings, QWidget *parent = nullptr);
    // Drops the review table.
    ~TfrmTCPart() override;

    bool created() const { return m_created; }
    QString createError() const { return m_createError; }

    // Set by the export before the rows are made.
    QString FBlechdicke;
    QString FMaterial;
    QString FRotate;

    ScratchTable &PartQuery() const { return *m_table; }
    // Inserts a row with the defaults of a new row and the values given.
    bool PartQueryNewRecord(const QList<std::pair<QString, QVariant>> &values, QString *error = nullptr);
    // The machine shown in "Maschine: ".
    QString machineName() const;

    QComboBox *TCMaschine = nullptr;
    QTableView *cxDBGridPart = nullptr;
    QPushButton *NewBtn = nullptr;
    QPushButton *OkBtn = nullptr;
    QPushButton *CancelBtn = nullptr;

    static QString tableName(const QString &databaseUser);

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormShow();
    void FormClose();

    PartDialogSettings m_settings;
    std::unique_ptr<ScratchTable> m_table;
    bool m_created = false;
    bool m_shown = false;
    QString m_createError;
};

} // namespace zk::trutops
