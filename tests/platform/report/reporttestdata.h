#pragma once
// The parts list the report tests run over: two materials, three parts, one
// picture file per part that has one.

#include <platform/report/DataSet.h>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

namespace zk::test {

inline zk::report::TableDataSet partsList(const QTemporaryDir &dir)
{
    QImage img(24, 24, QImage::Format_RGB32);
    img.fill(Qt::darkGreen);
    const QString picture = QDir(dir.path()).filePath(QStringLiteral("teil.png"));
    img.save(picture);
    return zk::report::TableDataSet(
        {QStringLiteral("Material"), QStringLiteral("Name"), QStringLiteral("Menge"), QStringLiteral("Lager"),
         QStringLiteral("Bild"), QStringLiteral("Nr")},
        {{QStringLiteral("Stahl"), QStringLiteral("Welle"), 2, true, picture, QStringLiteral("A1")},
         {QStringLiteral("Stahl"), QStringLiteral("Flansch"), 1.5, false, QString(), QStringLiteral("A2")},
         {QStringLiteral("Alu"), QStringLiteral("Deckel"), 4, true, picture, QStringLiteral("B1")}});
}

} // namespace zk::test
