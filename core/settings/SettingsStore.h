#pragma once

#include "core/settings/Settings.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>

namespace zk::ini {
class IniFile;
}

// Where the settings file lives. Empty folders take the platform's defaults.
struct SettingsLocation
{
    QString userFolder;     // with trailing "/"; default zk::fs::userFolder()
    QString commonFolder;   // default zk::fs::commonFolder()
    QString programFolder;  // default: the executable's folder
    QString settingsIniFile = QStringLiteral("Zalkor.ini");
    QString buildNumber;    // written as "Built"; default the build of this program
};

// The settings file Zalkor.ini: loads it into a Settings value and writes a
// value back, keeping every key and comment it does not own as the file has
// them and every unchanged value byte for byte. Passwords are sealed with
// Secrets before they reach the file; an unchanged one keeps its sealed bytes.
// The external-program table and the machine lists change the file at once,
// each edit on its own.
class SettingsStore
{
public:
    explicit SettingsStore(SettingsLocation location = {});
    ~SettingsStore();
    SettingsStore(const SettingsStore &) = delete;
    SettingsStore &operator=(const SettingsStore &) = delete;

    const SettingsLocation &location() const { return m_location; }
    QString filePath() const;

    // Reads the file: the path map, every key with its default, the values the
    // environment gives (TOPS_DRIVE, PNDRIVE, ...), the external-program table
    // (a new one seeded, a gapped one renumbered) and the passwords. Nothing
    // is written yet; finishLoad() does that.
    void load();
    bool isLoaded() const { return m_loaded; }
    // Why the file could not be read; empty when it could (or was missing).
    QString loadError() const { return m_loadError; }
    // Writes back what loading settled: "Built", a seeded or renumbered table,
    // old clear-text passwords sealed. An unreadable file is never written.
    // Creates the folders "DB" and "Reports" of the user folder. Runs once.
    bool finishLoad(QString *error = nullptr);

    const Settings &settings() const { return m_settings; }

    // Writes every owned key of the value and the extension list (not the
    // entries, which are written when applied); the ERP keys only once they
    // were read (module on at load, or readErp()). On success the value is the
    // store's. The error is a German sentence naming the file.
    [[nodiscard]] bool save(const Settings &settings, QString *error = nullptr);

    // The ERP keys and password as the file holds them now; from then on save()
    // writes them.
    Settings::Erp readErp();
    bool erpRead() const { return m_erpRead; }

    // The keys of the passwords, which their sealed values are bound to.
    static const QString LoginPasswordKey; // "Userpasswort"
    static const QString ErpPasswordKey;   // "QuorPw"
    static const QString BoostPasswordKey; // "TCBoostSQLPassword"

    // The thirteen values of the registry copy under "Ostrand"/"Zalkor"; the
    // password sealed for its key there, "LoginPass".
    bool writeRegistryCopy(const Settings &settings, QString *error = nullptr) const;
    // A settings file kept outside the standard user folder is copied there.
    void copyToStandardFolder() const;

    // The skin chosen in the main window's gallery, written at once.
    bool saveSkinItem(int index, QString *error = nullptr);

    // --- external-program table ---------------------------------------------
    struct ExtListItem
    {
        QString extension;
        bool active = true;
    };
    // The list order and checks.
    bool saveExtList(const QList<ExtListItem> &list, QString *error = nullptr);
    // The list and the entry of one extension (its section replaced).
    bool saveExtProgram(const QList<ExtListItem> &list, const QString &extension, const PExtList &entry,
                        QString *error = nullptr);
    // The list without the extension, whose section goes too.
    bool removeExtProgram(const QList<ExtListItem> &remaining, const QString &extension, QString *error = nullptr);

    // Sections the program keeps for itself, which no list entry may name.
    static const QStringList ReservedSections;
    static bool isReservedSection(const QString &name);

    // --- NC machines (section "PrgMasch") ------------------------------------
    // The machine list as the file holds it now (blank names left out);
    // nullopt when the file keeps no list ("MaxMasch" missing).
    std::optional<QStringList> ncMachineList() const;
    // The name at the list position as the file holds it, and its section.
    std::pair<QString, NcMachine> ncMachineAt(int index) const;
    // The section of a listed machine as the file holds it now. A section
    // without "NCEsc" reads as `escapeDefault`: on for the settings page, off
    // for the NC program window's machine list.
    NcMachine ncMachine(const QString &name, bool escapeDefault = true) const;
    bool saveNcMachine(const QStringList &list, const QString &section, const NcMachine &machine,
                       QString *error = nullptr);
    bool removeNcMachine(const QStringList &remaining, const QString &name, QString *error = nullptr);
    bool saveNcMachineList(const QStringList &list, QString *error = nullptr);

    // --- TruTops machines (section "TCMasch") ---------------------------------
    // The name at the list position as the file holds it (empty when none).
    QString truTopsMachineNameAt(int index) const;
    // The machine the listed name stands for: its key "TCMasch" names the
    // section that holds the values.
    TruTopsMachine truTopsMachine(const QString &listedName) const;
    bool saveTruTopsMachine(const QStringList &list, const QString &section, const TruTopsMachine &machine,
                            QString *error = nullptr);
    // Erases the named machine's section and rewrites the list.
    bool removeTruTopsMachine(const QStringList &remaining, const QString &name, QString *error = nullptr);

private:
    std::unique_ptr<zk::ini::IniFile> open() const;
    std::unique_ptr<zk::ini::IniFile> openForWrite();
    bool write(zk::ini::IniFile &ini, QString *error) const;
    void readExtPrograms(const zk::ini::IniFile &ini);
    QString sealFor(const QString &key, const QString &clear, QString *error) const;
    void readPassword(const zk::ini::IniFile &ini, const QString &key, QString &clear);

    SettingsLocation m_location;
    Settings m_settings;
    bool m_loaded = false;
    bool m_finished = false;
    bool m_erpRead = false;
    QString m_loadError;
    std::unique_ptr<zk::ini::IniFile> m_loadedIni; // the file as load() settled it, until finishLoad()
    // Per password key: the stored form and the clear value it opens to.
    QHash<QString, std::pair<QString, QString>> m_passwords;
};
