#pragma once
// The record message on a mask window's viewer page 11 behind the tab
// "INFO": read after every rebuild of the record's file tabs, selected for a
// few seconds, then the tab chosen before comes back. "Nachricht löschen"
// deletes the message where its option allows it.

#include "records/messages/RecordMessage.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class QDialog;
class QLabel;
class QPushButton;
class QTextEdit;
class QTimer;
class TfrmMaske;

namespace zk::records::messages {

class MessagePage : public QObject
{
    Q_OBJECT
public:
    // The window must be wired with its record files' view.
    explicit MessagePage(TfrmMaske &mask);

    // How long "INFO" stays before the earlier tab returns: the settings'
    // value when the message was last shown.
    int interval() const;
    // The current record's message, when it has one.
    const std::optional<RecordMessage> &message() const { return m_message; }
    QString header() const;
    QTextEdit *view() const;
    QPushButton *deleteButton() const;
    bool returnPending() const;

    // The message's file of the current record.
    QString messageFile() const;
    // Reads the current record's message and adds the "INFO" tab.
    void read();
    // "Nachricht löschen".
    void deleteMessage();
    // The window's message page; nullptr when it has none.
    static MessagePage *of(const TfrmMaske &mask);

private:
    TfrmMaske &m_mask;
    std::optional<RecordMessage> m_message;
    QTimer *m_timer = nullptr;
    int m_returnTab = -1;
    bool m_selecting = false;
    QPointer<QLabel> m_top;
    QPointer<QTextEdit> m_memo;
    QPointer<QPushButton> m_delete;

    void buildPage();
    // Deletes the message file; false (and the user told) when it stays.
    bool removeFile(const QString &file);
};

} // namespace zk::records::messages
