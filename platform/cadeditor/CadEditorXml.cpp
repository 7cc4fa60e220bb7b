/*
 * Writes command documents and reads them back into steps. On the way out, a comma list is split
 * into items, each item becomes an escaped command element, and commandDocument puts the frame
 * around the body. On the way in, parseDocument checks the frame, walks the elements below it and
 * attaches each switch to the command word before it. Both directions use the same switch test:
 * "Ribbon,on" is written as two command elements and read back as one step, word "Ribbon" with
 * switch "on".
 */
#include "platform/cadeditor/CadEditorXml.h"

#include <QXmlStreamReader>

namespace zk::cadeditor {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// The comparison is exact. "On" is no switch, so parseDocument takes it for a command word and
// refuses it as unknown.
bool isSwitch(const QString &item)
{
    return item == QLatin1String("on") || item == QLatin1String("off") || item == QLatin1String("true")
           || item == QLatin1String("false");
}

// Tabs and line breaks count as blanks too, so a list may run over several lines.
bool isBlank(QChar c)
{
    return c.unicode() >= 1 && c.unicode() <= ' ';
}

} // namespace

QString commandDocument(const QString &body)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + kCrLf
           + QStringLiteral("<cadsofttools version=\"2.0\">") + body + kCrLf + QStringLiteral("</cadsofttools>");
}

// Reads one item per round, then the separator after it. `"a,b" c,` gives three items: `a,b`, `c`
// and an empty one. Two commas in a row also give an empty item, as in "a,,b". A quote left open
// takes the rest of the text.
QStringList splitCommandList(const QString &list)
{
    QStringList items;
    const int n = int(list.size());
    int i = 0;
    while (i < n && isBlank(list[i]))
        ++i;
    while (i < n) {
        QString item;
        if (list[i] == QLatin1Char('"')) {
            // A quoted item; a doubled quote inside stands for one.
            ++i;
            while (i < n) {
                if (list[i] == QLatin1Char('"')) {
                    if (i + 1 < n && list[i + 1] == QLatin1Char('"')) {
                        item += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += list[i++];
            }
        } else {
            const int start = i;
            while (i < n && !isBlank(list[i]) && list[i] != QLatin1Char(',') && list[i].unicode() != 0)
                ++i;
            item = list.mid(start, i - start);
        }
        items << item;
        while (i < n && isBlank(list[i]))
            ++i;
        if (i < n && list[i] == QLatin1Char(',')) {
            // The extra item needs the comma to be the very last character: "a," gives two items,
            // "a, " with a blank after it gives one.
            if (i + 1 == n)
                items << QString();
            do {
                ++i;
            } while (i < n && isBlank(list[i]));
        }
    }
    return items;
}

QString escapeAttribute(const QString &text)
{
    QString out;
    out.reserve(text.size());
    // One pass over the source characters, so the ampersand of an entity just written is not
    // escaped again: `a<b&c` becomes `a&lt;b&amp;c`. Single quotes can stay because the attributes
    // are written in double quotes.
    for (QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        default: out += c; break;
        }
    }
    return out;
}

QString commandListBody(const QString &list)
{
    QString body;
    for (const QString &item : splitCommandList(list)) {
        // A switch stays on the line of the word it follows. An empty item still gets an element,
        // with empty text, which parseDocument passes over.
        if (!isSwitch(item))
            body += kCrLf + QStringLiteral("    ");
        body += QStringLiteral("<command text=\"") + escapeAttribute(item) + QStringLiteral("\"/>");
    }
    return body;
}

QString loadBody(const QString &path)
{
    return QStringLiteral("<load file=\"") + escapeAttribute(path) + QStringLiteral("\"/>");
}

// parseDocument refuses a whole document for one word not listed here, so a new word must be added
// even if it does nothing. Listing it does not make it act; that is decided in
// CadEditorControl::ProcessXML.
const QStringList &knownCommandWords()
{
    static const QStringList words = {
        // Interface parts the program switches on and off.
        QStringLiteral("HideTabSet"), QStringLiteral("HideSysButtons"), QStringLiteral("HideStatusbar"),
        QStringLiteral("HideMenuButton"), QStringLiteral("HideQuickAccess"), QStringLiteral("HideInterface"),
        QStringLiteral("HideAllinterface"), QStringLiteral("HideRibbonAddibleButtons"),
        QStringLiteral("HideRibbonAdditionalButtons"), QStringLiteral("Ribbon"), QStringLiteral("Commandline"),
        QStringLiteral("Explorer"), QStringLiteral("Favorites"), QStringLiteral("Properties"),
        QStringLiteral("Toolbarconf"), QStringLiteral("Viewer"), QStringLiteral("Browse"),
        QStringLiteral("Advanced"), QStringLiteral("Window"), QStringLiteral("Lisp"), QStringLiteral("Drawings"),
        // Drawing commands.
        QStringLiteral("ShowLineweight"), QStringLiteral("RechteckZoom"), QStringLiteral("CloseAll"),
    };
    return words;
}

Parsed parseDocument(const QString &document)
{
    Parsed parsed;
    // Drops the steps gathered so far, so a fault late in the document leaves nothing to carry
    // out.
    auto refuse = [&](const QString &why) {
        parsed.steps.clear();
        parsed.error = QStringLiteral("Der CAD-Editor kann den Befehl nicht ausführen: %1").arg(why);
        return parsed;
    };
    QXmlStreamReader xml(document);
    if (!xml.readNextStartElement())
        return refuse(QStringLiteral("kein Befehlsdokument."));
    if (xml.name() != QLatin1String("cadsofttools") || xml.attributes().value(QLatin1String("version")) != QLatin1String("2.0"))
        return refuse(QStringLiteral("unbekanntes Dokument \"%1\".").arg(xml.name().toString()));
    // An index rather than a pointer, because appending to the list may move its elements. An
    // empty command leaves it alone, so in "Ribbon,,on" the switch still reaches "Ribbon".
    qsizetype lastCommand = -1; // index of the command the next switches belong to
    while (xml.readNextStartElement()) {
        const QString name = xml.name().toString();
        const QXmlStreamAttributes attrs = xml.attributes();
        if (name == QLatin1String("command")) {
            const QString text = attrs.value(QLatin1String("text")).toString();
            if (isSwitch(text)) {
                if (lastCommand < 0)
                    return refuse(QStringLiteral("\"%1\" ohne Befehl.").arg(text));
                parsed.steps[lastCommand].switches << text;
            } else if (text.isEmpty()) {
                // An empty item of a list ending in a comma.
            } else if (!knownCommandWords().contains(text, Qt::CaseInsensitive)) {
                return refuse(QStringLiteral("unbekannter Befehl \"%1\".").arg(text));
            } else {
                Step step;
                step.word = text;
                parsed.steps << step;
                lastCommand = parsed.steps.size() - 1;
            }
            // Moves past this element's end tag. Without it the next readNextStartElement() would
            // meet that end tag, return false and end the loop after the first command.
            xml.skipCurrentElement();
            continue;
        }
        // Any other element cuts the tie to the last command, so an "on" directly after a load
        // element is refused.
        lastCommand = -1;
        Step step;
        if (name == QLatin1String("load")) {
            step.kind = Step::Kind::Load;
            step.file = attrs.value(QLatin1String("file")).toString();
            xml.skipCurrentElement();
        } else if (name.compare(QLatin1String("FitToSize"), Qt::CaseInsensitive) == 0) {
            step.kind = Step::Kind::FitToSize;
            xml.skipCurrentElement();
        } else if (name == QLatin1String("getdrawingchanged")) {
            step.kind = Step::Kind::GetDrawingChanged;
            xml.skipCurrentElement();
        } else if (name == QLatin1String("setdrawingchanged")) {
            step.kind = Step::Kind::SetDrawingChanged;
            // A missing attribute compares as unequal and so means unchanged.
            step.changed = attrs.value(QLatin1String("changed")).compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
            xml.skipCurrentElement();
        } else if (name == QLatin1String("save")) {
            step.kind = Step::Kind::Save;
            // This loop runs up to the end tag of the save element itself, so no skip follows it.
            // With several ExportParams the last one's file and format count.
            while (xml.readNextStartElement()) {
                if (xml.name() != QLatin1String("ExportParams"))
                    return refuse(QStringLiteral("unbekanntes Element \"%1\".").arg(xml.name().toString()));
                step.file = xml.attributes().value(QLatin1String("FileName")).toString();
                step.format = xml.attributes().value(QLatin1String("Format")).toString();
                // Version, page size and layout choices of the export; our
                // writers have one form of each format.
                xml.skipCurrentElement();
            }
        } else {
            return refuse(QStringLiteral("unbekanntes Element \"%1\".").arg(name));
        }
        parsed.steps << step;
    }
    // The loop above ends in the same way at the closing tag and at malformed or cut-off XML; this
    // check tells them apart.
    if (xml.hasError())
        return refuse(xml.errorString());
    return parsed;
}

} // namespace zk::cadeditor
