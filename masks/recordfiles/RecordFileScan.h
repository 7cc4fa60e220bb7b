#pragma once
// Which files a record has: per configured extension its main file (the
// index value + the extension), its variants (the index value + "_" + any
// text + the extension), the file of the extended index and the file in the
// extension's own program folder. Names are matched without regard to case,
// as the Windows-born folders expect; the folder is listed once, so a record
// folder of thousands of files costs one directory read.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace zk::masks::recordfiles {

// One extension of the settings' list, as the record change uses it.
struct ExtensionRule
{
    QString extension;     // as the list writes it: ".DWG"
    bool alwaysOn = false; // the tab shows even without a file
    QString programFolder; // the extension's document folder with trailing "/"; empty: the record folder
};

// One node of the linked-files tree.
struct FileNode
{
    QString name;      // column 0: the file's name
    QString path;      // column 1: its full path
    QString extension; // column 2: the extension as the list writes it
    QString folder;    // column 3: its folder, with trailing "/"
    int image = -1;    // the extension's position in the list
    bool exists = false;
    QList<FileNode> variants;
};

struct RecordFileSet
{
    QStringList tabs;      // one per extension the record has, in list order
    QList<FileNode> nodes; // main nodes, each with its variants
};

// The names in one folder, found without regard to case.
class FolderListing
{
public:
    explicit FolderListing(const QString &folder);
    // The name as it lies in the folder; empty when there is no such file.
    QString find(const QString &name) const;
    // The files named base + "_" + any text + ext, sorted; preview pictures
    // (ext + "ZK" in the name) are never variants.
    QStringList variants(const QString &base, const QString &ext) const;
    bool isEmpty() const { return m_names.isEmpty(); }

private:
    QHash<QString, QString> m_byFolded; // case-folded name -> name
    QStringList m_names;
    QStringList m_folded; // m_names case-folded, same order
};

// The record's files in `folder` (with trailing "/") for the index value and
// the extended index value (may be empty).
RecordFileSet scanRecordFiles(const QString &folder, const QString &index, const QString &extendedIndex,
                              const QList<ExtensionRule> &rules);

// The main node of base + ext in the folder, with its variants.
FileNode fileNode(const FolderListing &listing, const QString &folder, const QString &base, const QString &ext,
                  int image);

} // namespace zk::masks::recordfiles
