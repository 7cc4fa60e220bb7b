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

// What one read may cost: RTF longer than this many characters is not read,
// and a read that takes longer than this many milliseconds stops, so that a
// damaged or hostile memo cannot hang the window.
inline constexpr qsizetype MaxRtfLength = 16 * 1024 * 1024;
inline constexpr int RtfTimeBudgetMs = 2000;

// Replaces the document's content with the RTF text. Returns false, leaving
// the document unchanged, when the text is no RTF. Returns false with a German
// text in *error when the text is beyond the budget above; the document then
// holds what was read in time (maybe nothing) and must not be saved over the
// original.
bool readRtf(QStringView rtf, QTextDocument *document, QString *error = nullptr);

// The document as RTF (7-bit text, CR LF line ends).
QString writeRtf(const QTextDocument &document);

// The text of a memo field as the user sees it: the RTF's text, or the text
// itself when it is no RTF. With `maxLength` reading stops once that much text
// is there (a grid cell needs its first line only); the result may be longer.
QString plainText(QStringView memo, qsizetype maxLength = -1);

// Loads a memo field into the document: RTF as rich text, anything else as
// plain text. False when the RTF is beyond the read budget: the document then
// shows the German text that says so (also in *error), and the caller must keep
// the memo from being edited and saved.
bool loadMemo(QStringView memo, QTextDocument *document, QString *error = nullptr);

} // namespace zk::rtf
