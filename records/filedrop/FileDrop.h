#pragma once
// Dropping files (mail files and attachments as a mail program offers them,
// too) onto the record grid of a mask window copies them into the record's
// folder under the record's file names. Dragging anything over the main
// window's tab bar turns to the tab under the mouse.

#include <QObject>
#include <QPointer>
#include <QStringList>

class QMdiArea;
class QTabBar;
class TfrmMaske;

namespace zk::filedrop {

// The name a dropped file gets in `folder` (with trailing "/") for the base
// name and the upper-cased extension ".DWG":
//   no files of the extension yet: base + ext;
//   files of it already: base + "_" + n + ext, n the first free number from 1;
//   keep name: base + "_" + the dropped file's name, whatever the record has.
// Names are compared without regard to case. Empty when the base or the
// dropped name is no single file name (it would leave the folder).
QString dropTargetName(const QString &folder, const QString &base, const QString &ext, bool hasFilesOfExt,
                       bool keepName, const QString &droppedName);

class FileDrop : public QObject
{
    Q_OBJECT
public:
    // `tabs`: the main window's window area, whose tab bar follows a drag.
    explicit FileDrop(QMdiArea *tabs = nullptr);

    // The record grid of the window accepts dropped files.
    void wire(TfrmMaske &mask);
    // Copies the files to the mask's current record; `extended`: Ctrl was
    // held (the extended index file name is the base when there is one).
    // The number of files copied.
    int dropFiles(TfrmMaske &mask, const QStringList &files, bool extended);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QMdiArea> m_area;
    QPointer<QTabBar> m_tabBar;

    void followTabBar();
};

} // namespace zk::filedrop
