#pragma once
// The WiCAM PN4000 exports of a mask window's marked records (the part loop
// and the nesting loop with their review dialogs) and the start of WiCAM,
// after an export on its script and from the main window on the current
// record's drawing.

#include "core/settings/Settings.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QDialog;
class QWidget;
class TfrmMaske;

namespace zk::masks {
class OrderTable;
}

namespace zk::wicam {

struct WicamContext
{
    Settings::Wicam settings;
    QString databaseUser;
    QString userFolder; // with its trailing "/"
    zk::masks::OrderTable *orders = nullptr;
    QWidget *parent = nullptr;
    // The clock of order rows and job numbers; unset: now.
    std::function<QDateTime()> clock;
    // The status bar's notice panel; unset: none.
    std::function<void(const QString &)> notice;
    // Shows a review dialog modally; true for OK. Unset: exec().
    std::function<bool(QDialog &)> review;

    QString userIni() const { return userFolder + databaseUser + QStringLiteral(".Ini"); }
    QDateTime now() const { return clock ? clock() : QDateTime::currentDateTime(); }
};

// The text of PNExt's list position ("DWG", "DXF", "IPT", ...); empty when out of range.
QString extensionText(int position);
// Whether the loop is a 2D one by PNExt's position: DWG, DXF or none of the list.
bool extension2D(int position);

// `CreateWicamPartLoop`.
void CreateWicamPartLoop(TfrmMaske &mask, WicamContext &context);
// `CreateWicamNestingLoop`.
void CreateWicamNestingLoop(TfrmMaske &mask, WicamContext &context);
// "PN 4000": WiCAM on the current record's drawing.
void startWicamOnRecord(TfrmMaske &mask, WicamContext &context);

// The WiCAM command line PNBin as program and arguments, "%FILE" and the
// other placeholders filled with `file`. nullopt with the German reason when
// nothing can start here: no command set, or a Windows program (".bat",
// ".cmd", ".exe", ".com") without a runner such as Wine in front of it.
std::optional<QStringList> wicamCommand(const QString &pnBin, const QString &file, QString *why);

} // namespace zk::wicam
