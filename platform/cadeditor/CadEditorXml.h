#pragma once
// The CAD editor control's command documents: how the program writes them
// (`Process`, `SendCommandList`/`DoCommand`, the load element) and what an
// interpreter makes of one. Text put into attribute values is escaped for XML.

#include <QList>
#include <QString>
#include <QStringList>

namespace zk::cadeditor {

// `<?xml version="1.0" encoding="UTF-8"?>` CR LF `<cadsofttools version="2.0">`
// body CR LF `</cadsofttools>`.
QString commandDocument(const QString &body);

// The items of a command list, split like a comma-delimited text list: commas
// and blanks separate, an item in double quotes may hold them, and a comma at
// the very end gives a last, empty item.
QStringList splitCommandList(const QString &list);

// The body of a command list: per item a command element, each after CR LF
// and four blanks unless the item is exactly "on", "off", "true" or "false".
QString commandListBody(const QString &list);

// `<load file="..."/>` with the path escaped.
QString loadBody(const QString &path);

// Ampersand, less-than, greater-than and double quote as XML entities.
QString escapeAttribute(const QString &text);

// One step of a document as the interpreter reads it.
struct Step
{
    enum class Kind {
        Command,            // a command word with its switches ("Ribbon" "on")
        Load,               // a file to show
        FitToSize,          // fit the drawing to the view
        GetDrawingChanged,  // asks whether the drawing changed
        SetDrawingChanged,  // marks the drawing changed or unchanged
        Save,               // export the drawing
    };
    Kind kind = Kind::Command;
    QString word;           // Command: the word
    QStringList switches;   // Command: "on", "off", "true", "false" after it
    QString file;           // Load, Save: the file
    QString format;         // Save: ".STL", ".DXF", ".DWG", ".PDF"
    bool changed = false;   // SetDrawingChanged
};

struct Parsed
{
    QList<Step> steps;
    QString error; // German; empty when the whole document was understood
};

// Reads a command document. Unknown elements, unknown command words and a
// frame other than cadsofttools version 2.0 are refused with a message that
// names them; nothing of a refused document is carried out.
Parsed parseDocument(const QString &document);

// The command words the program sends; words with no counterpart in our views
// are still known and do nothing.
const QStringList &knownCommandWords();

} // namespace zk::cadeditor
