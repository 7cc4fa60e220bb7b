#pragma once
// The rich-text memo of Memo_n sections, bound to a field whose text is RTF
// (a field holding plain text is shown as it is). Edited text is written
// back as RTF.

#include "masks/controls/DataWidget.h"

#include <QTextEdit>

namespace zk::masks {

class DbRichEdit : public DataWidget<QTextEdit>
{
    Q_OBJECT
    Q_CLASSINFO("VclClass", "TcxDBRichEdit")
public:
    explicit DbRichEdit(QWidget *parent = nullptr);

    // 0 none, 1 horizontal, 2 vertical, 3 both.
    void setScrollBars(int scrollBars);
    void setControlReadOnly(bool readOnly) override;
    // The number of the caret's line (0-based) and the line's text.
    int caretLine() const;
    QString lineText(int line) const;
    // The field's RTF is beyond what is read (zk::rtf's budget): the control
    // shows why instead, stays read-only and never writes back.
    bool unreadable() const { return m_unreadable; }

protected:
    void dataToControl() override;
    bool controlToData() override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    bool m_unreadable = false;
};

} // namespace zk::masks
