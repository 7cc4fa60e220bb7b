/*
 * Turns a text into the widths of a barcode's elements, listed as bar, gap, bar and so on,
 * beginning and ending with a bar, in units of the narrowest element. barcodeModules picks the
 * encoder by the name of the kind, and the encoder checks the text before or while it builds the
 * list. A failure gives an empty list and a German message when error is not null; success leaves
 * error untouched. The colours are not stored, so each encoder has to keep the alternation intact
 * wherever characters meet.
 */
#include "platform/report/Barcode.h"

#include <array>

namespace zk::report::detail {

namespace {

QList<int> code39(const QString &text, QString *error)
{
    // The position of a character here is its index in patterns, so both must keep the same order;
    // the asterisk comes last.
    static const QString chars = QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%*");
    // Each character: 9 elements (bar, gap, ...), "1" wide, "0" narrow.
    static const char *const patterns[] = {
        "000110100", "100100001", "001100001", "101100000", "000110001", "100110000", "001110000", "000100101",
        "100100100", "001100100", "100001001", "001001001", "101001000", "000011001", "100011000", "001011000",
        "000001101", "100001100", "001001100", "000011100", "100000011", "001000011", "101000010", "000010011",
        "100010010", "001010010", "000000111", "100000110", "001000110", "000010110", "110000001", "011000001",
        "111000000", "010010001", "110010000", "011010000", "010000101", "110000100", "011000100", "010101000",
        "010100010", "010001010", "000101010", "010010100"};
    QList<int> out;
    // The asterisk is the start and stop character. Lower case letters are raised because the
    // table has capitals only.
    const QString full = QLatin1Char('*') + text.toUpper() + QLatin1Char('*');
    for (int i = 0; i < full.size(); ++i) {
        const int k = int(chars.indexOf(full.at(i)));
        // An asterisk inside the text would read as a stop, so it is accepted only at the two ends
        // added above.
        if (k < 0 || (full.at(i) == QLatin1Char('*') && i != 0 && i != full.size() - 1)) {
            if (error)
                *error = QStringLiteral("Das Zeichen \"%1\" ist in Code 39 nicht darstellbar").arg(full.at(i));
            return {};
        }
        // Wide elements are three times the narrow ones: A, with pattern 100001001, becomes 3 1 1
        // 1 1 3 1 1 3.
        for (const char *p = patterns[k]; *p; ++p)
            out.append(*p == '1' ? 3 : 1);
        // The nine elements begin and end with a bar, so a narrow gap must separate them from the
        // next character. After the last one there is none, and the list ends with a bar.
        if (i + 1 < full.size())
            out.append(1); // gap between characters
    }
    return out;
}

QList<int> code128(const QString &text, QString *error)
{
    // Indexed by code value, with each digit a width. Entries have six elements, starting with a
    // bar and ending with a gap, so characters join directly; the last entry is the stop with a
    // seventh element, the closing bar.
    static const std::array<const char *, 107> patterns = {
        "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213",
        "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132",
        "221231", "213212", "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211",
        "212123", "212321", "232121", "111323", "131123", "131321", "112313", "132113", "132311", "211313",
        "231113", "231311", "112133", "112331", "132131", "113123", "113321", "133121", "313121", "211331",
        "231131", "213113", "213311", "213131", "311123", "311321", "331121", "312113", "312311", "332111",
        "314111", "221411", "431111", "111224", "111422", "121124", "121421", "141122", "141221", "112214",
        "112412", "122114", "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111",
        "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
        "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311", "113141",
        "114131", "311141", "411131", "211412", "211214", "211232", "2331112"};
    QList<int> codes{104}; // start B
    int sum = 104;
    for (int i = 0; i < text.size(); ++i) {
        const ushort c = text.at(i).unicode();
        // Set B covers these characters, and its code value is the character minus 32.
        if (c < 32 || c > 127) {
            if (error)
                *error = QStringLiteral("Das Zeichen \"%1\" ist in Code 128 nicht darstellbar").arg(text.at(i));
            return {};
        }
        codes.append(c - 32);
        // The weight is the position counted from 1, and the start code goes in once. For "AB" the
        // sum is 104 + 33 * 1 + 34 * 2 = 205, so the check code is 205 % 103 = 102.
        sum += (c - 32) * (i + 1);
    }
    codes.append(sum % 103);
    codes.append(106); // stop
    QList<int> out;
    for (int code : codes) {
        for (const char *p = patterns[size_t(code)]; *p; ++p)
            out.append(*p - '0');
    }
    return out;
}

QList<int> ean13(const QString &text, QString *error)
{
    QString digits = text.trimmed();
    bool allDigits = !digits.isEmpty();
    for (QChar c : digits)
        allDigits = allDigits && c.isDigit();
    if (!allDigits || (digits.size() != 12 && digits.size() != 13)) {
        if (error)
            *error = QStringLiteral("\"%1\" ist keine EAN-13-Nummer (12 oder 13 Ziffern)").arg(text);
        return {};
    }
    int sum = 0;
    // Weights alternate 1, 3 from the left over the first twelve digits; a thirteenth is only
    // compared with the result.
    for (int i = 0; i < 12; ++i)
        sum += (digits.at(i).unicode() - '0') * (i % 2 ? 3 : 1);
    // The outer % 10 turns 10 into 0 when the sum is a multiple of ten. For 123456789012 the sum
    // is 92 and the check digit 8.
    const QChar check = QChar('0' + (10 - sum % 10) % 10);
    if (digits.size() == 13 && digits.at(12) != check) {
        if (error)
            *error = QStringLiteral("Die Prüfziffer von \"%1\" stimmt nicht").arg(text);
        return {};
    }
    // Both accepted lengths continue as thirteen digits.
    digits = digits.left(12) + check;
    static const char *const L[] = {"3211", "2221", "2122", "1411", "1132", "1231", "1114", "1312", "1213", "3112"};
    static const char *const parity[] = {"LLLLLL", "LLGLGG", "LLGGLG", "LLGGGL", "LGLLGG",
                                         "LGGLLG", "LGGGLL", "LGLGLG", "LGLGGL", "LGGLGL"};
    QList<int> out{1, 1, 1}; // guard
    // The first digit is not drawn as bars; it shows only in which of the next six digits use the
    // reversed pattern. A leading 1 selects LLGLGG, which reverses the third, fifth and sixth.
    const char *par = parity[digits.at(0).unicode() - '0'];
    for (int i = 1; i <= 6; ++i) {
        const char *p = L[digits.at(i).unicode() - '0'];
        // L codes start with a gap; G codes are L reversed. Our list starts with a
        // bar after the guard's bar-gap-bar, so the first element here is a gap.
        QList<int> w;
        for (int k = 0; k < 4; ++k)
            w.append(p[k] - '0');
        // For the digit 0, 3 2 1 1 becomes 1 1 2 3.
        if (par[i - 1] == 'G')
            std::reverse(w.begin(), w.end());
        out.append(w);
    }
    out.append({1, 1, 1, 1, 1}); // centre guard: gap bar gap bar gap
    // The right half uses the same widths unreversed. After the five elements of the centre guard
    // these digits start with a bar, so the colours are the opposite of the left half.
    for (int i = 7; i <= 12; ++i) {
        const char *p = L[digits.at(i).unicode() - '0'];
        for (int k = 0; k < 4; ++k)
            out.append(p[k] - '0');
    }
    out.append({1, 1, 1});
    return out;
}

QList<int> interleaved25(const QString &text, QString *error)
{
    static const char *const patterns[] = {"00110", "10001", "01001", "11000", "00101",
                                           "10100", "01100", "00011", "10010", "01010"};
    // Digits are encoded in pairs, so an odd count cannot be represented; an empty text is refused
    // as well.
    bool ok = !text.isEmpty() && text.size() % 2 == 0;
    for (QChar c : text)
        ok = ok && c.isDigit();
    if (!ok) {
        if (error)
            *error = QStringLiteral("\"%1\" ist für 2/5 Interleaved keine gerade Anzahl Ziffern").arg(text);
        return {};
    }
    // The start is four narrow elements, bar gap bar gap, so the first digit begins with a bar.
    QList<int> out{1, 1, 1, 1};
    for (int i = 0; i < text.size(); i += 2) {
        const char *a = patterns[text.at(i).unicode() - '0'];
        const char *b = patterns[text.at(i + 1).unicode() - '0'];
        // The first digit of a pair sets the bars and the second the gaps between them. For "12"
        // the patterns 10001 and 01001 give 3 1 1 3 1 1 1 1 3 3.
        for (int k = 0; k < 5; ++k) {
            out.append(a[k] == '1' ? 3 : 1);
            out.append(b[k] == '1' ? 3 : 1);
        }
    }
    // The stop is a wide bar, a narrow gap and a narrow bar; the pair before it ended with a gap.
    out.append({3, 1, 1});
    return out;
}

} // namespace

// Kinds are compared exactly, including case. Callers can tell failure by the empty list, since a
// successful encoding has at least its start and stop elements.
QList<int> barcodeModules(const QString &kind, const QString &text, QString *error)
{
    if (kind == QLatin1String("bcCode39") || kind == QLatin1String("bcCode39Extended"))
        return code39(text, error);
    if (kind == QLatin1String("bcCode128") || kind == QLatin1String("bcCode128B"))
        return code128(text, error);
    if (kind == QLatin1String("bcCodeEAN13"))
        return ean13(text, error);
    if (kind == QLatin1String("bcCode_2_5_interleaved"))
        return interleaved25(text, error);
    if (error)
        *error = QStringLiteral("Die Strichcode-Art \"%1\" wird nicht unterstützt").arg(kind);
    return {};
}

} // namespace zk::report::detail
