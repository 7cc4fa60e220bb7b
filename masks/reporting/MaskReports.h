#pragma once
// Commands 9 and 8 of the mask buttons: a report over the mask's records,
// previewed, printed or exported, optionally followed by an e-mail; and an
// e-mail about the current record handed to the desktop's mail program. Both
// take their configuration from the table settings' sections "onReport" and
// "onEmail" followed by the button's extension setting.

#include <QString>

#include <functional>

class TfrmMaske;

namespace zk::masks {

class MaskReports
{
public:
    // The settings the commands read.
    struct Settings
    {
        QString reportsFolder; // ReportsPfad, with trailing separator
        QString userName;      // edUserName
        QString databaseUser;  // edDBUser
        QString shortName;     // edUsernameKurz
    };
    explicit MaskReports(std::function<Settings()> settings);

    // Command 9.
    void runReport(TfrmMaske &mask, const QString &ext);
    // Command 8 (`BtnSendEmail`).
    void sendMail(TfrmMaske &mask, const QString &ext);

    // The file the last run exported to (its proposed name); empty when it
    // exported nothing.
    QString lastExport() const { return m_lastExport; }

private:
    std::function<Settings()> m_settings;
    QString m_lastExport;
};

} // namespace zk::masks
