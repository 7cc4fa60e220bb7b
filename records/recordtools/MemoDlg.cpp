/*
 * Shows one memo field of a record in a text editor and hands changed text back to the record. The
 * constructor loads the stored text and keeps two facts the rest depends on: whether it was RTF,
 * which decides the format written back, and whether it could be read, which decides if anything
 * is written at all. The insert buttons and OK put the record into edit mode before they touch
 * their target, so a record that refuses editing gets nothing. Posting or cancelling the record is
 * left to the code that opens the window.
 */
#include "records/recordtools/MemoDlg.h"

#include "masks/data/DataSource.h"

#include <platform/rtf/Rtf.h>
#include <platform/text/German.h>
#include <platform/ui/Dialogs.h>

#include <QDateTime>
#include <QFontComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

namespace zk::recordtools {

TfrmCadMemo::TfrmCadMemo(zk::masks::DataSource &record, const QString &field, const User &user, const QString &fontName,
                         int fontSize, QWidget *parent)
    : QDialog(parent)
    , m_record(record)
    , m_field(field)
    , m_user(user)
{
    setWindowTitle(QStringLiteral("Geben Sie den gewünchten Text ein:"));
    dxBarLabel = new QLabel(QStringLiteral("Memofeld: ") + field, this);
    dxBarDatumBtn = new QPushButton(QStringLiteral("Datum/Zeit"), this);
    dxBarDatumBtn->setToolTip(QStringLiteral("Datum/Zeit einfügen"));
    dxBarUsernameKurzBtn = new QPushButton(QStringLiteral("Kürzel"), this);
    dxBarUsernameKurzBtn->setToolTip(QStringLiteral("Benutzerkürzel einfügen"));
    dxBarButton1 = new QPushButton(QStringLiteral("Benutzername"), this);
    FontName = new QFontComboBox(this);
    FontName->setCurrentFont(QFont(fontName));
    FontSize = new QSpinBox(this);
    FontSize->setRange(1, 96);
    FontSize->setValue(fontSize);
    cxDBRichEdit = new QTextEdit(this);
    const QString memo = record.text(field);
    // Taken from the stored text, because the loaded document does not tell which format it came
    // from. OkBtnClick writes RTF only when this is set, so a plain memo stays plain even if
    // formatted text was pasted into it.
    m_rich = zk::rtf::isRtf(memo);
    QString error;
    m_readable = zk::rtf::loadMemo(memo, cxDBRichEdit->document(), &error);
    // Read-only stops the user's typing but not a QTextCursor on the document, so appendLine tests
    // m_readable itself.
    if (!m_readable)
        cxDBRichEdit->setReadOnly(true);
    OkBtn = new QPushButton(QStringLiteral("&OK"), this);
    OkBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("&Abbruch"), this);

    auto *bar = new QHBoxLayout;
    bar->addWidget(dxBarLabel);
    bar->addSpacing(12);
    for (QPushButton *b : {dxBarDatumBtn, dxBarUsernameKurzBtn, dxBarButton1})
        bar->addWidget(b);
    bar->addStretch();
    bar->addWidget(new QLabel(QStringLiteral("Schrift: "), this));
    bar->addWidget(FontName);
    bar->addWidget(new QLabel(QStringLiteral("Größe:"), this));
    bar->addWidget(FontSize);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(cxDBRichEdit, 1);
    layout->addLayout(buttons);
    resize(760, 460);

    connect(dxBarDatumBtn, &QPushButton::clicked, this, &TfrmCadMemo::dxBarDatumBtnClick);
    connect(dxBarUsernameKurzBtn, &QPushButton::clicked, this, &TfrmCadMemo::dxBarUsernameKurzBtnClick);
    connect(dxBarButton1, &QPushButton::clicked, this, &TfrmCadMemo::dxBarButton1Click);
    // The window closes only when OkBtnClick returns true; after a refusal it stays open with the
    // text still in it.
    connect(OkBtn, &QPushButton::clicked, this, [this] {
        if (OkBtnClick())
            accept();
    });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

bool TfrmCadMemo::appendLine(const QString &line)
{
    if (!m_readable)
        return false;
    // The edit has to be open before the line goes in. A refusal without an error text ends
    // silently.
    if (!m_record.isEditing() && !m_record.edit()) {
        if (!m_record.lastError().isEmpty())
            zk::ui::error(this, m_record.lastError());
        return false;
    }
    QTextCursor cursor(cxDBRichEdit->document());
    cursor.movePosition(QTextCursor::End);
    // An empty document already has one empty block, so a new block there would leave a blank
    // first line. With "X" in the memo the line goes below it.
    if (!cxDBRichEdit->document()->isEmpty())
        cursor.insertBlock();
    cursor.insertText(line);
    // Puts the visible cursor behind the inserted text, so that the user types on right after the
    // date or name.
    cxDBRichEdit->setTextCursor(cursor);
    return true;
}

void TfrmCadMemo::dxBarDatumBtnClick()
{
    appendLine(zk::text::formatDateTime(QDateTime::currentDateTime()) + QLatin1Char(' '));
}

void TfrmCadMemo::dxBarUsernameKurzBtnClick()
{
    appendLine(zk::text::formatDate(QDate::currentDate()) + QLatin1Char(' ') + m_user.shortName + QStringLiteral(": "));
}

void TfrmCadMemo::dxBarButton1Click()
{
    appendLine(zk::text::formatDate(QDate::currentDate()) + QLatin1Char(' ') + m_user.name + QStringLiteral(": "));
}

bool TfrmCadMemo::OkBtnClick()
{
    // A memo beyond the reading budget was shown read-only and is kept as it is.
    if (!m_readable || !cxDBRichEdit->document()->isModified())
        return true;
    if (!m_record.isEditing() && !m_record.edit()) {
        if (!m_record.lastError().isEmpty())
            zk::ui::error(this, m_record.lastError());
        return false;
    }
    // toPlainText drops all formatting, which is right only for a memo that came in as plain text.
    const QString text = m_rich ? zk::rtf::writeRtf(*cxDBRichEdit->document()) : cxDBRichEdit->toPlainText();
    if (!m_record.setText(m_field, text)) {
        zk::ui::error(this, m_record.lastError());
        return false;
    }
    return true;
}

} // namespace zk::recordtools
