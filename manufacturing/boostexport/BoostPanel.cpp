/*
 * Builds a read-only view of one Boost article: a column of captioned labels, a thumbnail and the
 * text of the GEO file. The labels are kept in a map under their captions, which is how
 * showArticle fills them and label() reads them back. Each call of showArticle starts from an
 * empty panel and stops as soon as something is lacking.
 */
#include "manufacturing/boostexport/BoostPanel.h"

#include "platform/fs/PathMap.h"
#include "platform/text/TextFile.h"

#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace zk::boost {

namespace {

// These texts are both the visible captions and the keys of the label map. Each caption used in
// showArticle must stand here in the same spelling, because the lookup there relies on finding a
// label.
const char *const kCaptions[] = {"Teile-Nr.:",     "Teile-Nr. ext:", "Bezeichnung:", "Zeichnungs-Nr.:", "Version:",
                                 "Importiert am:", "Importiert von:", "Geändert am:", "Geändert von:",  "Länge:",
                                 "Breite:",        "Fläche:",        "Boost Datenbank"};

// A GEO file larger than this is named, not shown.
constexpr qint64 kGeoShown = 8 * 1024 * 1024;

} // namespace

BoostPanel::BoostPanel(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("plBoost"));
    setFrameShape(QFrame::StyledPanel);
    auto *v = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    for (const char *caption : kCaptions) {
        auto *value = new QLabel;
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        value->setWordWrap(true);
        m_values.insert(QString::fromUtf8(caption), value);
        form->addRow(QString::fromUtf8(caption), value);
    }
    // Adding the form to the panel's layout makes the panel the parent of the labels, which were
    // created without one.
    v->addLayout(form);
    ImgThumb = new QLabel;
    ImgThumb->setObjectName(QStringLiteral("ImgThumb"));
    ImgThumb->setAlignment(Qt::AlignCenter);
    ImgThumb->setMinimumSize(160, 120);
    v->addWidget(ImgThumb);
    GeoPanel = new QPlainTextEdit;
    GeoPanel->setObjectName(QStringLiteral("GeoPanel"));
    GeoPanel->setReadOnly(true);
    GeoPanel->setLineWrapMode(QPlainTextEdit::NoWrap);
    v->addWidget(GeoPanel, 1);
    setMinimumWidth(280);
}

QString BoostPanel::label(const QString &caption) const
{
    const QLabel *l = m_values.value(caption);
    return l ? l->text() : QString();
}

void BoostPanel::clear()
{
    for (QLabel *l : std::as_const(m_values))
        l->clear();
    ImgThumb->clear();
    GeoPanel->clear();
    m_geoFile.clear();
    m_picture.clear();
}

void BoostPanel::showArticle(const std::optional<BoostArticle> &a, const QString &serverFolder, bool pngBeside)
{
    // Comes first so that no early return below leaves data of the previous article on show.
    clear();
    if (!a)
        return;
    const QList<std::pair<const char *, QString>> values = {
        {"Teile-Nr.:", a->name},         {"Teile-Nr. ext:", a->nameExt},   {"Bezeichnung:", a->description},
        {"Zeichnungs-Nr.:", a->drawingNo}, {"Version:", a->version},       {"Importiert am:", a->createdAt},
        {"Importiert von:", a->createdBy}, {"Geändert am:", a->changedAt}, {"Geändert von:", a->changedBy},
        {"Länge:", a->length},            {"Breite:", a->width},          {"Fläche:", a->area},
        {"Boost Datenbank", a->geoFile}};
    for (const auto &[caption, text] : values)
        m_values.value(QString::fromUtf8(caption))->setText(text);
    if (serverFolder.isEmpty() || a->geoFile.isEmpty())
        return;
    // The two parts are joined without a separator, so one of them has to bring it.
    const QString geo = zk::fs::localPath(serverFolder + a->geoFile);
    const QFileInfo info(geo);
    if (!info.isFile())
        return;
    // Set before the size is checked, so geoFile() names the file even when its text is not shown.
    m_geoFile = geo;
    if (info.size() <= kGeoShown) {
        QString why;
        const std::optional<QString> text = zk::text::readTextFile(geo, std::nullopt, nullptr, &why);
        // If reading fails, the reason takes the place of the text.
        GeoPanel->setPlainText(text.value_or(why));
    } else {
        GeoPanel->setPlainText(QStringLiteral("Die GEO-Datei %1 ist zu groß für die Anzeige.").arg(geo));
    }
    QString picture = zk::fs::localPath(info.path() + QStringLiteral("/Thumbnail.png"));
    // For "A100.v2.geo" this looks for "A100.v2.png", as only the last suffix is replaced.
    if (!QFileInfo(picture).isFile() && pngBeside)
        picture = info.path() + u'/' + info.completeBaseName() + QStringLiteral(".png");
    QPixmap pixmap;
    if (QFileInfo(picture).isFile() && pixmap.load(picture)) {
        // Kept only once the image has loaded, so pictureFile() stays empty for an unreadable one.
        m_picture = picture;
        // The minimum of 160 x 120 gives a box of 240 x 180, into which the picture is fitted in
        // proportion.
        ImgThumb->setPixmap(pixmap.scaled(ImgThumb->minimumSize() * 1.5, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
}

} // namespace zk::boost
