#pragma once
// The panel plBoost of both Boost dialogs: the part as Boost's database knows
// it, its thumbnail and its GEO file, shown read-only as text (the GEO viewer
// control of the Windows side has no counterpart here).

#include "manufacturing/boostexport/BoostDatabase.h"

#include <QFrame>
#include <QMap>

#include <optional>

class QLabel;
class QPlainTextEdit;

namespace zk::boost {

class BoostPanel : public QFrame
{
    Q_OBJECT
public:
    explicit BoostPanel(QWidget *parent = nullptr);

    // Shows Boost's part; its GEO file is looked for under `serverFolder`
    // (local form). `pngBeside`: without "Thumbnail.png" the GEO file's own
    // ".png" is shown.
    void showArticle(const std::optional<BoostArticle> &article, const QString &serverFolder, bool pngBeside);
    // Empties labels, picture and GEO text.
    void clear();

    QString label(const QString &caption) const;
    QString geoFile() const { return m_geoFile; }
    QString pictureFile() const { return m_picture; }

    QLabel *ImgThumb;
    QPlainTextEdit *GeoPanel;

private:
    QMap<QString, QLabel *> m_values;
    QString m_geoFile;
    QString m_picture;
};

} // namespace zk::boost
