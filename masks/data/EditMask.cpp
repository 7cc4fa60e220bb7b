#include "masks/data/EditMask.h"

#include <QStringList>

namespace zk::masks {

namespace {

// Characters Qt's input masks give a meaning of their own.
bool isQtSpecial(QChar c)
{
    static const QString special = QStringLiteral("AaNnXx90Dd#HhBb><!\\[]{};");
    return special.contains(c);
}

void appendLiteral(EditMask &m, QChar c)
{
    if (isQtSpecial(c))
        m.qtMask += u'\\';
    m.qtMask += c;
    m.literalPositions << true;
}

} // namespace

EditMask convertEditMask(const QString &mask)
{
    EditMask m;
    if (mask.isEmpty())
        return m;

    // Split off the two trailing fields; a "\;" belongs to the mask itself.
    QString body;
    QStringList fields;
    {
        QString current;
        for (qsizetype i = 0; i < mask.size(); ++i) {
            const QChar c = mask.at(i);
            if (c == u'\\' && i + 1 < mask.size() && fields.isEmpty()) {
                current += c;
                current += mask.at(++i);
            } else if (c == u';' && fields.size() < 2) {
                fields << current;
                current.clear();
            } else {
                current += c;
            }
        }
        fields << current;
        body = fields.takeFirst();
    }
    if (!fields.isEmpty())
        m.saveLiterals = fields.at(0).trimmed() != QLatin1String("0");
    if (fields.size() > 1 && !fields.at(1).isEmpty())
        m.blank = fields.at(1).at(0);

    for (qsizetype i = 0; i < body.size(); ++i) {
        const QChar c = body.at(i);
        // Qt ends its mask at the first ";", escaped or not: a mask with a
        // literal ";" cannot be given to Qt, and the field is typed freely.
        if (c == u'\\' && i + 1 < body.size() && body.at(i + 1) == u';')
            return EditMask{};
        switch (c.unicode()) {
        case u'!':
            break;
        case u'>':
            if (i + 1 < body.size() && body.at(i + 1) == u'<') {
                m.qtMask += u'!';
                ++i;
            } else {
                m.qtMask += u'>';
            }
            break;
        case u'<':
            if (i + 1 < body.size() && body.at(i + 1) == u'>') {
                m.qtMask += u'!';
                ++i;
            } else {
                m.qtMask += u'<';
            }
            break;
        case u'\\':
            if (i + 1 < body.size())
                appendLiteral(m, body.at(++i));
            break;
        case u'L': m.qtMask += u'A'; m.literalPositions << false; break;
        case u'l': m.qtMask += u'a'; m.literalPositions << false; break;
        case u'A': m.qtMask += u'N'; m.literalPositions << false; break;
        case u'a': m.qtMask += u'n'; m.literalPositions << false; break;
        case u'C': m.qtMask += u'X'; m.literalPositions << false; break;
        case u'c': m.qtMask += u'x'; m.literalPositions << false; break;
        case u'0': m.qtMask += u'9'; m.literalPositions << false; break;
        case u'9': m.qtMask += u'0'; m.literalPositions << false; break;
        case u'#': m.qtMask += u'#'; m.literalPositions << false; break;
        case u':': appendLiteral(m, u':'); break;
        case u'/': appendLiteral(m, u'.'); break;
        case u'_': appendLiteral(m, u' '); break;
        default: appendLiteral(m, c); break;
        }
    }
    if (m.literalPositions.isEmpty()) {
        // Only case switches: Qt needs at least one position, so nothing is masked.
        m.qtMask.clear();
        return m;
    }
    m.qtMask += u';';
    m.qtMask += m.blank;
    return m;
}

QString EditMask::valueFromDisplay(const QString &displayText) const
{
    if (isEmpty())
        return displayText;
    QString out;
    bool anyInput = false;
    for (qsizetype i = 0; i < displayText.size(); ++i) {
        const bool literal = i < literalPositions.size() && literalPositions.at(i);
        const QChar c = displayText.at(i);
        if (!literal && c != u' ' && c != blank)
            anyInput = true;
        if (literal && !saveLiterals)
            continue;
        if (!literal && c == blank)
            continue;
        out += c;
    }
    // A mask left entirely blank is an empty value, not a row of literals.
    if (!anyInput)
        return QString();
    return out.trimmed();
}

} // namespace zk::masks
