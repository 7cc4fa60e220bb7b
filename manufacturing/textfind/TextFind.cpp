/*
 * Searches a text document in either direction, replaces matches, and builds the dialog that
 * collects the search settings. findNext() does the searching; replaceAll() calls it in a loop
 * until it yields a null cursor. The dialog touches no document: its buttons emit signals, and a
 * receiver can read options() and replacement() and pass them to the functions. FindOptions is the
 * value that links the two sides.
 */
#include "manufacturing/textfind/TextFind.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextCursor>
#include <QVBoxLayout>

namespace zk::textfind {

namespace {

QTextDocument::FindFlags flagsOf(const FindOptions &options)
{
    QTextDocument::FindFlags flags;
    if (options.matchCase)
        flags |= QTextDocument::FindCaseSensitively;
    if (options.wholeWord)
        flags |= QTextDocument::FindWholeWords;
    if (!options.down)
        flags |= QTextDocument::FindBackward;
    return flags;
}

} // namespace

QTextCursor findNext(const QTextDocument &document, const QTextCursor &from, const FindOptions &options)
{
    // An empty search text counts as no match, which also ends replaceAll() at once with 0.
    if (options.text.isEmpty())
        return {};
    // A cursor can only be built on a non-const document; this one just marks a position and edits
    // nothing.
    QTextCursor start(const_cast<QTextDocument *>(&document));
    // Starting at the selection's far edge in the search direction steps past the current match:
    // with 4 to 7 selected, down starts at 7 and up at 4.
    start.setPosition(options.down ? from.selectionEnd() : from.selectionStart());
    const QTextCursor found = document.find(options.text, start, flagsOf(options));
    return found.isNull() ? QTextCursor() : found;
}

bool selectionMatches(const QTextCursor &selection, const FindOptions &options)
{
    if (!selection.hasSelection())
        return false;
    // wholeWord and the direction play no part here, so a selected part of a word can match.
    return selection.selectedText().compare(options.text,
                                            options.matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive) == 0;
}

int replaceAll(QTextDocument &document, const QTextCursor &from, const FindOptions &options, const QString &with)
{
    // Replacing runs downwards whatever direction was asked for, since the loop moves its start
    // forward past each replacement.
    FindOptions down = options;
    down.down = true;
    int count = 0;
    QTextCursor at = from;
    // Clearing keeps the caret where it is, so the first search starts there. The edit block makes
    // all replacements one undo step.
    at.clearSelection();
    at.beginEditBlock();
    for (;;) {
        QTextCursor match = findNext(document, at, down);
        if (match.isNull())
            break;
        match.insertText(with);
        // Continuing behind the inserted text keeps it from being searched again: replacing "a" by
        // "aa" in "aba" gives "aabaa" and 2, not an endless loop.
        at.setPosition(match.position());
        ++count;
    }
    at.endEditBlock();
    return count;
}

FindDialog::FindDialog(bool replace, QWidget *parent)
    : QDialog(parent)
    , FindText(new QLineEdit(this))
    , WholeWord(new QCheckBox(QStringLiteral("Nur ganzes Wort suchen"), this))
    , MatchCase(new QCheckBox(QStringLiteral("Groß-/Kleinschreibung"), this))
    , Up(new QRadioButton(QStringLiteral("Nach oben"), this))
    , Down(new QRadioButton(QStringLiteral("Nach unten"), this))
    , FindButton(new QPushButton(QStringLiteral("&Weitersuchen"), this))
{
    setWindowTitle(replace ? QStringLiteral("Ersetzen") : QStringLiteral("Suchen"));
    auto *layout = new QHBoxLayout(this);
    auto *left = new QVBoxLayout;
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Suchen &nach:"), FindText);
    if (replace) {
        ReplaceText = new QLineEdit(this);
        form->addRow(QStringLiteral("Ersetzen &durch:"), ReplaceText);
    }
    left->addLayout(form);
    auto *options = new QHBoxLayout;
    auto *checks = new QVBoxLayout;
    checks->addWidget(WholeWord);
    checks->addWidget(MatchCase);
    options->addLayout(checks);
    if (!replace) {
        auto *direction = new QGroupBox(QStringLiteral("Richtung"), this);
        auto *d = new QHBoxLayout(direction);
        d->addWidget(Up);
        d->addWidget(Down);
        options->addWidget(direction);
    } else {
        // options() and setOptions() use both buttons in either mode, so here they exist but stay
        // hidden.
        Up->hide();
        Down->hide();
    }
    Down->setChecked(true);
    left->addLayout(options);
    layout->addLayout(left, 1);
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(FindButton);
    if (replace) {
        ReplaceButton = new QPushButton(QStringLiteral("&Ersetzen"), this);
        ReplaceAllButton = new QPushButton(QStringLiteral("&Alle ersetzen"), this);
        buttons->addWidget(ReplaceButton);
        buttons->addWidget(ReplaceAllButton);
        connect(ReplaceButton, &QPushButton::clicked, this, &FindDialog::replaceRequested);
        connect(ReplaceAllButton, &QPushButton::clicked, this, &FindDialog::replaceAllRequested);
    }
    auto *cancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    FindButton->setDefault(true);
    connect(FindButton, &QPushButton::clicked, this, &FindDialog::findRequested);
    connect(cancel, &QPushButton::clicked, this, &QDialog::close);
}

FindOptions FindDialog::options() const
{
    return {FindText->text(), MatchCase->isChecked(), WholeWord->isChecked(), !Up->isChecked()};
}

QString FindDialog::replacement() const
{
    // ReplaceText exists only in the replace dialog; the find dialog gives an empty string.
    return ReplaceText ? ReplaceText->text() : QString();
}

void FindDialog::setOptions(const FindOptions &options)
{
    FindText->setText(options.text);
    MatchCase->setChecked(options.matchCase);
    WholeWord->setChecked(options.wholeWord);
    (options.down ? Down : Up)->setChecked(true);
}

} // namespace zk::textfind
