#pragma once
// The slide page ("DiaListe"/"Dias") of a viewer: walks all records of the
// mask under the shared progress window ("Dialiste wird aufgebaut..."), adds
// a slide for each file the viewer finds for a record and has its picture
// drawn off the UI thread. Record files are looked for only inside the
// record's folder.

#include "cad/viewers/SlideGrid.h"
#include "platform/thumbs/ThumbnailLoader.h"

#include <QScrollArea>
#include <QStringList>

#include <functional>

namespace zk::viewers {

class ViewerRecords;

// folder + index + ext when the index value is one safe file-name component
// and that file (in any case of its name) can be read; else empty.
QString recordFile(const QString &folder, const QString &index, const QString &ext);
// A record's PDF files: index + ".pdf" and every index + "_*.pdf", by name.
QStringList recordPdfFiles(const QString &folder, const QString &index);
// Moves the records one step (forward or back): the file of the record moved
// to (its folder, index value and `ext`) when it can be read; empty when the
// records are at their end or start or the record has no such file.
QString stepToRecordFile(ViewerRecords &records, bool forward, const QString &ext);

class SlidePage : public QScrollArea
{
    Q_OBJECT
public:
    explicit SlidePage(QWidget *parent = nullptr);
    ~SlidePage() override;

    SlideGrid *grid() const { return m_grid; }
    zk::thumbs::ThumbnailLoader &loader() { return m_loader; }

    // The record's files for the page.
    using FilesOf = std::function<QStringList(ViewerRecords &records)>;

    // Builds the page: N per row over the page's present width. False when the
    // user stopped it ("Abbruch"); the slides made so far stay.
    bool build(ViewerRecords &records, int perRow, const FilesOf &filesOf, zk::thumbs::Renderer renderer);
    bool isBuilt() const { return m_built; }
    // Every slide has its picture (or is known to have none).
    bool allDrawn() const { return m_waiting == 0; }

signals:
    void slideClicked(int index);
    void slideEntered(int index);
    // The last outstanding picture arrived.
    void allPicturesDrawn();

private:
    void pictureReady(int ticket, const QString &path, const QImage &picture);

    SlideGrid *m_grid;
    zk::thumbs::ThumbnailLoader m_loader;
    bool m_built = false;
    int m_waiting = 0;
};

} // namespace zk::viewers
