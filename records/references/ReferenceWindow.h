#pragma once
// The window "Referenz": the external references of one record in a tree
// grouped by extension. Dropped files become references (written at once);
// a clicked one shows in the mask's viewer, a double-clicked one opens in the
// program of its extension; the menu sends, copies or describes references.
//
// The window belongs to the record it was opened for: the list is read then,
// and every write goes to that record's file, whichever record the mask shows
// by the time the window closes.

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>

class QLabel;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;
class TfrmMaske;

namespace zk::references {

class TfrmReferenz : public QWidget
{
    Q_OBJECT
public:
    // `linkFile`: the record's reference file; `indexFile`: its index file name.
    TfrmReferenz(TfrmMaske &mask, const QString &linkFile, const QString &indexFile, QWidget *parent = nullptr);

    // What opens a file in the program of its extension (double click).
    using Opener = std::function<void(const QString &extension, const QString &file)>;
    void setOpener(Opener opener) { m_opener = std::move(opener); }

    const QStringList &linkList() const { return LinkList; }
    QString linkFile() const { return m_linkFile; }
    bool isChanged() const { return m_changed; }
    QTreeWidget *tree() const { return cxTreeListReferenz; }
    QString pathText() const;
    QMenu *menu() const { return m_menu; }

    // Rebuilds the tree from the list: the existing files under one node per
    // upper-cased extension, in the order of first appearance.
    void fillTree();
    // Appends the files and writes the reference file at once.
    void dropFiles(const QStringList &paths);
    // "Referenz Löschen" on the focused node.
    void removeFocused();
    // A click on a node: its file in the mask's viewer.
    void nodeClicked(QTreeWidgetItem *node);
    // A double click: the file in the program of its extension.
    void nodeDoubleClicked(QTreeWidgetItem *node);
    // The menu's "Senden an...", "Kopieren", "Eigenschaften".
    void sendSelected();
    void copyFocused();
    void showProperties();

signals:
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<TfrmMaske> m_mask;
    QString m_linkFile;
    QString m_indexFile;
    QString m_userIni;
    QStringList LinkList;
    bool m_changed = false;
    QTreeWidget *cxTreeListReferenz = nullptr;
    QLabel *m_path = nullptr;
    QMenu *m_menu = nullptr;
    Opener m_opener;

    void writeList();
};

} // namespace zk::references
