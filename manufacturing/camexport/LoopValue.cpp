/*
 * Blanks line breaks one for one: CR LF becomes two blanks, length unchanged.
 */
#include "manufacturing/camexport/LoopValue.h"

namespace zk::cam {

QString loopValue(const QString &value)
{
    QString v = value;
    for (QChar &c : v)
        if (c == u'\r' || c == u'\n')
            c = u' ';
    return v;
}

} // namespace zk::cam
