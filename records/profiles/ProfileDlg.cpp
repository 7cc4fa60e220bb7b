/*
 * A dialog that stores the lines of the caller's list box under a profile name in the user's ini
 * file and brings them back. One section lists the names by index, and each profile has a section
 * of its own with its lines joined by ";". ProfileBox mirrors the name list, row i standing for
 * key i, and saving and deleting take their indexes from it. FormShow fills it at each showing.
 * fListbox has to be set for saving and loading; without it both do nothing.
 */
#include "records/profiles/ProfileDlg.h"

#include "platform/ini/IniFile.h"
#include "platform/ui/Dialogs.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace zk::profiles {

namespace {

// Holds the highest index, not the count: 0 with one profile, -1 with none.
const QString kMaxKey = QStringLiteral("MaxMT");
const QString kProfileKey = QStringLiteral("Profile");
const QString kMissing = QStringLiteral("ERROR");

QString nameKey(int index)
{
    return QStringLiteral("MT-") + QString::number(index);
}

} // namespace

TfrmProfile::TfrmProfile(const QString &userFolder, const QString &databaseUser, QWidget *parent)
    : QDialog(parent)
    , m_userFolder(userFolder)
    , m_databaseUser(databaseUser)
{
    setObjectName(QStringLiteral("frmProfile"));
    setWindowTitle(QStringLiteral("Profile erstellen/laden"));
    auto *layout = new QGridLayout(this);
    ProfileBox = new QListWidget(this);
    ProfileBox->setObjectName(QStringLiteral("ProfileBox"));
    ProfileBox->setToolTip(QStringLiteral("Doppelklick für Profil laden"));
    // The filter gets Enter and Delete before the list does; see eventFilter.
    ProfileBox->installEventFilter(this);
    layout->addWidget(ProfileBox, 0, 0, 1, 2);
    auto *label = new QLabel(QStringLiteral("Profilname:"), this);
    edProfil = new QLineEdit(this);
    edProfil->setObjectName(QStringLiteral("edProfil"));
    label->setBuddy(edProfil);
    layout->addWidget(label, 1, 0);
    layout->addWidget(edProfil, 1, 1);
    auto *buttons = new QHBoxLayout;
    SaveBtn = new QPushButton(QStringLiteral("&Speichern"), this);
    SaveBtn->setObjectName(QStringLiteral("SaveBtn"));
    LoadBtn = new QPushButton(QStringLiteral("&Laden"), this);
    LoadBtn->setObjectName(QStringLiteral("LoadBtn"));
    bbCancel = new QPushButton(QStringLiteral("&Abbruch"), this);
    bbCancel->setObjectName(QStringLiteral("bbCancel"));
    SaveBtn->setEnabled(false);
    LoadBtn->setEnabled(false);
    buttons->addWidget(SaveBtn);
    buttons->addWidget(LoadBtn);
    buttons->addStretch();
    buttons->addWidget(bbCancel);
    layout->addLayout(buttons, 2, 0, 1, 2);
    // Both signals are needed: the row change covers the keyboard, the click covers the row that
    // is already current, which brings its name back into the edit field.
    connect(ProfileBox, &QListWidget::itemClicked, this, &TfrmProfile::ProfileBoxClick);
    connect(ProfileBox, &QListWidget::currentRowChanged, this, &TfrmProfile::ProfileBoxClick);
    connect(ProfileBox, &QListWidget::itemDoubleClicked, this, &TfrmProfile::LoadBtnClick);
    connect(edProfil, &QLineEdit::textChanged, this, &TfrmProfile::edProfilChange);
    connect(SaveBtn, &QPushButton::clicked, this, &TfrmProfile::SaveBtnClick);
    connect(LoadBtn, &QPushButton::clicked, this, &TfrmProfile::LoadBtnClick);
    connect(bbCancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(360, 320);
}

// Joined without a separator, so the user folder has to end with one.
QString TfrmProfile::profileFile() const
{
    return m_userFolder + m_databaseUser + fProfil;
}

QString TfrmProfile::listSection() const
{
    return fSection + QStringLiteral("MULTIEDIT");
}

// "MT-" also begins the index keys of the list section. Here it keeps a profile's section apart
// from the list section, whatever the profile is called.
QString TfrmProfile::profileSection(const QString &name) const
{
    return fSection + QStringLiteral("MT-") + name;
}

// Without a list box the result is empty, which SaveBtnClick refuses.
QStringList TfrmProfile::callerLines() const
{
    QStringList lines;
    for (int i = 0; fListbox && i < fListbox->count(); ++i)
        lines << fListbox->item(i)->text();
    return lines;
}

void TfrmProfile::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TfrmProfile::FormShow()
{
    ProfileBox->clear();
    const zk::ini::IniFile ini(profileFile());
    // A missing file or key gives -1, so the loop does not run; a value of 2 gives three rows.
    const int max = ini.readInteger(listSection(), kMaxKey, -1);
    // A name missing in the file still gets a row, shown as "ERROR", so that the rows keep
    // matching the keys.
    for (int i = 0; i <= max; ++i)
        ProfileBox->addItem(ini.readString(listSection(), nameKey(i), kMissing));
    // Called directly, because the edit field's text may be unchanged and would send no signal,
    // while the caller's list may have changed since the last showing.
    edProfilChange();
}

// Setting the text triggers edProfilChange, which updates the save button. When the list is
// cleared there is no current item, and only the load button changes.
void TfrmProfile::ProfileBoxClick()
{
    QListWidgetItem *item = ProfileBox->currentItem();
    LoadBtn->setEnabled(item != nullptr);
    if (item)
        edProfil->setText(item->text());
}

void TfrmProfile::edProfilChange()
{
    SaveBtn->setEnabled(!edProfil->text().isEmpty() && fListbox && fListbox->count() > 0);
}

// True only when the file was saved; an empty name, an empty list, a line with ";" or a failed
// write gives false.
bool TfrmProfile::SaveBtnClick()
{
    const QString name = edProfil->text();
    const QStringList lines = callerLines();
    if (name.isEmpty() || lines.isEmpty())
        return false;
    // A ";" ends a line in the file; such a line would come back cut in two.
    for (const QString &line : lines) {
        if (line.contains(QLatin1Char(';'))) {
            zk::ui::error(this, QStringLiteral("Die Zeile \"%1\" enthält ein \";\" und kann im Profil \"%2\" nicht "
                                               "gespeichert werden.")
                                    .arg(line, name));
            return false;
        }
    }
    // A known name, compared case-sensitively, keeps its index, so saving again replaces that
    // profile without asking.
    int index = -1;
    for (int i = 0; i < ProfileBox->count(); ++i)
        if (ProfileBox->item(i)->text() == name)
            index = i;
    // The row is added before writing because the highest index comes from the row count: a third
    // profile gets index 2, and 2 is stored as the maximum.
    if (index < 0) {
        ProfileBox->addItem(name);
        index = ProfileBox->count() - 1;
    }
    zk::ini::IniFile ini(profileFile());
    // The chain stops at the first failure, and save() is then skipped. The ";" after the last
    // line is needed, since LoadBtnClick drops whatever follows the last one.
    bool ok = ini.writeInteger(listSection(), kMaxKey, ProfileBox->count() - 1)
           && ini.writeString(listSection(), nameKey(index), name)
           && ini.writeString(profileSection(name), kProfileKey, lines.join(QLatin1Char(';')) + QLatin1Char(';'));
    ok = ok && ini.save();
    if (!ok)
        zk::ui::error(this, QStringLiteral("Das Profil \"%1\" konnte nicht in \"%2\" gespeichert werden: %3")
                                .arg(name, profileFile(), ini.errorString()));
    return ok;
}

void TfrmProfile::LoadBtnClick()
{
    QListWidgetItem *item = ProfileBox->currentItem();
    if (!item || !fListbox)
        return;
    const zk::ini::IniFile ini(profileFile());
    const QString value = ini.readString(profileSection(item->text()), kProfileKey, kMissing);
    // Asks for the key itself, since the fallback text could also be a stored value. A profile
    // without stored lines leaves the caller's list as it is, yet the dialog still closes as
    // accepted.
    if (ini.valueExists(profileSection(item->text()), kProfileKey)) {
        fListbox->clear();
        // Every part that ends with ";" is a line; what follows the last one is not.
        const QStringList parts = value.split(QLatin1Char(';'));
        // "a;b;" splits into "a", "b" and an empty rest; stopping one short leaves the rest out.
        for (qsizetype i = 0; i + 1 < parts.size(); ++i)
            fListbox->addItem(parts.at(i));
    }
    bbCancel->setText(QStringLiteral("Schliessen"));
    accept();
}

// Removes the profile's section and writes the name list anew, so the indexes stay without gaps:
// with rows 0 to 2, deleting row 1 moves the last name to "MT-1" and the maximum to 1.
void TfrmProfile::deleteProfile()
{
    const int row = ProfileBox->currentRow();
    if (row < 0)
        return;
    // Copied, because the item is deleted before the error text needs the name.
    const QString name = ProfileBox->item(row)->text();
    zk::ini::IniFile ini(profileFile());
    ini.eraseSection(profileSection(name));
    ini.eraseSection(listSection());
    // takeItem() hands the item over to the caller, so it has to be deleted here. The new maximum
    // below relies on the row being gone.
    delete ProfileBox->takeItem(row);
    bool ok = ini.writeInteger(listSection(), kMaxKey, ProfileBox->count() - 1);
    // The write stands before "&& ok", so the remaining names are still written after one fails;
    // save() is then skipped.
    for (int i = 0; i < ProfileBox->count(); ++i)
        ok = ini.writeString(listSection(), nameKey(i), ProfileBox->item(i)->text()) && ok;
    if (!ok || !ini.save())
        zk::ui::error(this, QStringLiteral("Das Profil \"%1\" konnte nicht aus \"%2\" gelöscht werden: %3")
                                .arg(name, profileFile(), ini.errorString()));
    // Selects the row above; after deleting row 0 the choice is left to the list widget.
    if (row > 0)
        ProfileBox->setCurrentRow(row - 1);
}

// Enter loads and Delete removes the current profile. Returning true ends the key press here, so
// Enter does not travel on to the dialog and press a default button.
bool TfrmProfile::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ProfileBox && event->type() == QEvent::KeyPress && ProfileBox->currentItem()) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            LoadBtnClick();
            return true;
        }
        if (key == Qt::Key_Delete) {
            deleteProfile();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace zk::profiles
