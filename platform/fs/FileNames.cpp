/*
 * Small text helpers that turn settings and record values into usable path parts. They work on the
 * text alone and never look at the disk. MakeAsciiFileName is the largest: it replaces each
 * character through fixed tables and then merges the underscores this produces.
 */
#include "platform/fs/FileNames.h"

#include "platform/fs/SafeName.h"

#include <QList>

QString AddPathDelimiter(const QString &path)
{
    // An empty path must stay empty, since adding "/" would turn "no folder" into the root.
    if (path.isEmpty() || path.endsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('\\')))
        return path;
    return path + QLatin1Char('/');
}

QString EnsureLeadingDot(const QString &extension)
{
    const QString text = extension.trimmed();
    if (text.isEmpty() || text.startsWith(QLatin1Char('.')))
        return text;
    return QLatin1Char('.') + text;
}

QString StripInvalidFileChars(const QString &text)
{
    return zk::fs::stripInvalidFileChars(text);
}

QString MakeAsciiFileName(const QString &text)
{
    QString result;
    result.reserve(text.size());
    // Goes by whole code points, so a character stored as a surrogate pair is handled once, not as
    // two halves.
    for (const char32_t cp : text.toUcs4()) {
        if ((cp >= '0' && cp <= '9') || (cp >= 'A' && cp <= 'Z') || (cp >= 'a' && cp <= 'z')) {
            result += QChar(char16_t(cp));
            continue;
        }
        // Stays empty unless a case below sets it, which is how characters without a replacement
        // vanish. A text made up only of such characters gives an empty result, so callers need to
        // be ready for that.
        const char *out = "";
        if (cp <= 127) {
            // This covers the dot as well: "Größe 1/2.dwg" becomes "Groesse_1_2_dwg". An extension
            // that must survive has to be added afterwards.
            out = "_";
        } else if (cp <= 255) {
            switch (cp) {
            case 129: case 141: case 143: case 144: case 157:
                out = "_";
                break;
            case 185: out = "1"; break;
            // The fractions use "_" for their stroke, as "/" cannot stand in a file name.
            case 188: out = "1_4"; break;
            case 189: out = "1_2"; break;
            case 190: out = "3_4"; break;
            case 192: case 193: case 194: case 195: case 197: out = "A"; break;
            case 196: out = "Ae"; break;
            case 214: out = "Oe"; break;
            case 220: out = "Ue"; break;
            case 198: out = "AE"; break;
            case 199: out = "C"; break;
            case 200: case 201: case 202: out = "E"; break;
            case 203: out = "Ee"; break;
            case 207: out = "Ie"; break;
            case 204: case 205: case 206: out = "I"; break;
            case 208: out = "D"; break;
            case 209: out = "N"; break;
            case 210: case 211: case 212: case 213: case 216: out = "O"; break;
            case 215: out = "x"; break;
            case 217: case 218: case 219: out = "U"; break;
            case 221: out = "Y"; break;
            case 223: out = "ss"; break;
            case 224: case 225: case 226: case 227: case 229: out = "a"; break;
            case 228: case 230: out = "ae"; break;
            case 231: out = "c"; break;
            case 232: case 233: case 234: out = "e"; break;
            case 235: out = "ee"; break;
            case 239: out = "ie"; break;
            case 236: case 237: case 238: out = "i"; break;
            case 241: out = "n"; break;
            case 242: case 243: case 244: case 245: case 248: out = "o"; break;
            case 246: out = "oe"; break;
            case 249: case 250: case 251: out = "u"; break;
            case 252: out = "ue"; break;
            case 253: out = "y"; break;
            case 255: out = "ye"; break;
            case 222: case 240: case 247: case 254: case 186: case 187: case 191:
                out = "_";
                break;
            default:
                // 160-184: blanks, signs and symbols; 128-159 otherwise vanish.
                out = (cp >= 160 && cp <= 184) ? "_" : "";
                break;
            }
        } else {
            // Above 255 only the characters listed here leave a trace: letters and the trademark
            // sign are spelled out, the punctuation and signs further down become "_".
            switch (cp) {
            case 338: out = "OE"; break;
            case 339: out = "oe"; break;
            case 352: out = "S"; break;
            case 353: out = "s"; break;
            case 376: out = "Y"; break;
            case 381: out = "Z"; break;
            case 382: out = "z"; break;
            case 8482: out = "TM"; break;
            case 402: case 710: case 732: case 8211: case 8212: case 8216: case 8217: case 8218: case 8220:
            case 8221: case 8222: case 8224: case 8225: case 8226: case 8230: case 8240: case 8249: case 8250:
            case 8364:
                out = "_";
                break;
            default:
                break;
            }
        }
        result += QLatin1String(out);
    }
    // One pass can leave new pairs behind, so it repeats until none is left: "____" becomes "__",
    // then "_". Underscores already in the text are merged too.
    while (result.contains(QLatin1String("__")))
        result.replace(QLatin1String("__"), QLatin1String("_"));
    return result;
}
