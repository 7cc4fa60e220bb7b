#pragma once
// The rich-text subset the program keeps in memo fields, to and from
// QTextDocument: fonts, sizes, text and background colours, bold, italic,
// underline and strike-out, paragraph alignment and indents, bulleted and
// numbered lists, line breaks and tabs. Characters outside ASCII are read
// from "\'xx" escapes (in the code page of the font or of "\ansicpg") and
// "\u" escapes, and written as "\'xx" when Windows-1252 holds them, else as
// "\u" with "?" for readers that do not know it. Pictures, tables, fields
// and other objects are not kept: their shown text (a field's result, the
// cells of a table separated by tabs) is.

#include <QString>
#include <QStringView>

class QTextDocument;

namespace zk::rtf {

// True when the text starts (after blanks) with "{\rtf".
bool isRtf(QStringView text);

// Replaces the document's content with the RTF text. Returns false, leaving
// the document unchanged, when the text is no RTF.
bool readRtf(QStringView rtf, QTextDocument *document);

// The document as RTF (7-bit text, CR LF line ends).
QString writeRtf(const QTextDocument &document);

// The text of a memo field as the user sees it: the RTF's text, or the text
// itself when it is no RTF.
QString plainText(QStringView memo);

// Loads a memo field into the document: RTF as rich text, anything else as
// plain text.
void loadMemo(QStringView memo, QTextDocument *document);

} // namespace zk::rtf
