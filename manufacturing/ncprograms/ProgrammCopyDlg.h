#pragma once
// "Programm kopieren": copies one program variant of a drawing, or the
// drawing's CAD file, to a free variant of the same or another NC machine,
// its ".TOL" companion along. Nothing existing is ever overwritten.

#include "manufacturing/ncprograms/NcPrograms.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;
class QVBoxLayout;
class RadioGroup;

class TfrmPrgCopy : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmPrgCopy(QWidget *parent = nullptr);

    // What the NC program window hands over: its machines, the chosen
    // program's machine and file, the drawing, how folder templates expand,
    // and the CAD extension of the settings.
    void fill(const QList<zk::nc::Machine> &machines, int machine, const QString &program,
              const zk::nc::Drawing &drawing, const zk::nc::FolderExpander &expand, const QString &cadExt);

    QLabel *lbSourceMasch;
    QLabel *ProgrammDir;
    RadioGroup *Quelldatei = nullptr;
    QComboBox *DestPMasch;
    RadioGroup *ZielDatei = nullptr;
    QPushButton *OkBtn;
    QPushButton *CancelBtn;

    QString DestPrgPfad;
    QString DestPrgFile;

    // The handlers of the controls.
    void DestPMaschCloseUp();
    void ZielDateiClick();
    void OkBtnClick();

private:
    void setSources(const QStringList &items, int selected);
    void setTargets(const QStringList &items);

    QVBoxLayout *m_sourceBox;
    QVBoxLayout *m_targetBox;
    QList<zk::nc::Machine> m_machines;
    zk::nc::Drawing m_drawing;
    zk::nc::FolderExpander m_expand;
    QString m_cadExt;
    QString m_programFolder;
    bool m_targetChosen = false;
};
