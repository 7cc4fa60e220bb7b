#pragma once
// A placeable Windows metafile written record by record: `width` x `height`
// units at 96 per inch, a blue square on the left and a red circle beside it.

#include <QByteArray>
#include <QDataStream>
#include <QIODevice>
#include <QList>

namespace zk::test {

inline QByteArray wmfFixture(qint16 width = 200, qint16 height = 100)
{
    QByteArray records;
    QDataStream r(&records, QIODevice::WriteOnly);
    r.setByteOrder(QDataStream::LittleEndian);
    auto rec = [&](quint16 function, const QList<qint16> &params) {
        r << quint32(3 + params.size()) << function;
        for (qint16 p : params)
            r << p;
    };
    rec(0x020B, {0, 0});
    rec(0x020C, {height, width});
    rec(0x02FA, {5, 0, 0, 0, 0});
    rec(0x012D, {0});
    rec(0x02FC, {0, 0, 0x00FF, 0});
    rec(0x012D, {1});
    rec(0x041B, {height, qint16(width / 2), 0, 0});
    rec(0x02FC, {0, 0x00FF, 0, 0});
    rec(0x012D, {2});
    rec(0x0418, {height, width, 0, qint16(width / 2)});
    rec(0x0000, {});
    QByteArray file;
    QDataStream f(&file, QIODevice::WriteOnly);
    f.setByteOrder(QDataStream::LittleEndian);
    QList<quint16> head = {0xCDD7, 0x9AC6, 0, 0, 0, quint16(width), quint16(height), 96, 0, 0};
    quint16 sum = 0;
    for (quint16 w : head)
        sum ^= w;
    for (quint16 w : head)
        f << w;
    f << sum;
    f << quint16(1) << quint16(9) << quint16(0x0300) << quint32((18 + records.size()) / 2) << quint16(3) << quint32(8) << quint16(0);
    file.append(records);
    return file;
}

} // namespace zk::test
