#pragma once
// Find and replace in a text control, and the dialog that asks for them.
// The NC text editor and the transfer window share both.

#include <QDialog>
#include <QTextDocument>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTextEdit;

namespace zk::textfind {

struct FindOptions
{
    QString text;
    bool matchCase = false;
    bool wholeWord = false;
    bool down = true;
};

// The next match in the document: searching down from the end of the
// selection (the caret when nothing is selected), searching up in the text
// before the caret. A null cursor when there is none.
QTextCursor findNext(const QTextDocument &document, const QTextCursor &from, const FindOptions &options);

// Whether the selection is the search text (without regard to case unless
// asked for).
bool selectionMatches(const QTextCursor &selection, const FindOptions &options);

// Replaces every match from the cursor on; the number of replacements.
int replaceAll(QTextDocument &document, const QTextCursor &from, const FindOptions &options, const QString &with);

// The find dialog, or with a replacement field the replace dialog. It stays
// open beside its text; each request is a signal.
class FindDialog : public QDialog
{
    Q_OBJECT
public:
    FindDialog(bool replace, QWidget *parent = nullptr);

    FindOptions options() const;
    QString replacement() const;
    void setOptions(const FindOptions &options);

    QLineEdit *FindText;
    QLineEdit *ReplaceText = nullptr;
    QCheckBox *WholeWord;
    QCheckBox *MatchCase;
    QRadioButton *Up;
    QRadioButton *Down;
    QPushButton *FindButton;
    QPushButton *ReplaceButton = nullptr;
    QPushButton *ReplaceAllButton = nullptr;

signals:
    void findRequested();
    void replaceRequested();
    void replaceAllRequested();
};

} // namespace zk::textfind
