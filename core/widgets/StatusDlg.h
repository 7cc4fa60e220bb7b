#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>

class QLabel;
class QProgressBar;
class QPushButton;

// The one progress window of every long loop. It does no work itself: the
// loop sets the gauge and the current item and polls the window after each
// item; "Abbruch" only raises the abort flag and hides the window.
class TfrmStatus : public QDialog
{
    Q_OBJECT
public:
    // The window's modal result doubles as the abort flag.
    enum ModalResult { mrNone = 0, mrAbort = 3 };

    explicit TfrmStatus(QWidget *owner = nullptr);
    ~TfrmStatus() override;

    bool aborted() const { return result() == mrAbort; }

    QLabel *lbStatusCaption;
    QLabel *lbStatus;
    QProgressBar *Gauge;
    QPushButton *Abbruch;

public slots:
    void AbbruchClick();

protected:
    void showEvent(QShowEvent *event) override;
};

// One run of the progress window: creates the window (owned by `owner`) and
// shows it; frees it when the run ends, also when the loop ends by an
// exception. The loop reaches the window through window().
//
//   StatusRun run(this, items.size() - 1);
//   for (int i = 0; i < items.size(); ++i) {
//       if (!run.step(i, items[i]))
//           break;            // "Abbruch": item i is not started
//       work(items[i]);
//   }
class StatusRun
{
public:
    explicit StatusRun(QWidget *owner, int maximum, const QString &caption = {});
    ~StatusRun();
    StatusRun(const StatusRun &) = delete;
    StatusRun &operator=(const StatusRun &) = delete;

    TfrmStatus *window() const { return m_window; }

    // Before item `index`: sets the gauge and the item text, shows the window
    // again and lets pending events through, among them a click on
    // "Abbruch". False when the run was aborted; the item must not start.
    [[nodiscard]] bool step(int index, const QString &text);
    bool aborted() const;

private:
    QPointer<TfrmStatus> m_window;
};
