#pragma once
// The names TruTops and Boost know a sheet material by: the material text
// joined with the sheet thickness, and the program's material names mapped to
// TRUMPF's through the administrator's file TrumpfMaterial.dat. Both keep no
// state.

#include <QString>

namespace zk::trumpf {

struct ThicknessText
{
    QString text;  // the designation; valid when error is empty
    QString error; // the conversion error for the user, naming the thickness

    bool ok() const { return error.isEmpty(); }
};

// Material + "-" + ten times the thickness in its shortest form (at most 15
// significant digits), with "0" in front below a thickness of 1; "." and ","
// both read as the decimal separator and "." in the result, "/" removed:
// ("DC01", "1,5") -> "DC01-15", ("DC01", "0.8") -> "DC01-08",
// ("DC01", "1,13") -> "DC01-11.3". An empty thickness gives material + "-".
// A thickness that is no number gives the conversion error; the caller stops
// its export.
[[nodiscard]] ThicknessText MaterialThicknessText(const QString &material, const QString &thickness);

// The text with every name of section "Global" of TrumpfMaterial.dat in
// `databaseFolder` replaced by its value, entry by entry in file order and
// without regard to case. The match is on any part of the text, as the
// administrators' files expect: a mapped "S235" also changes "S235JR", and a
// later entry acts on what an earlier one put in. Without the file the text
// comes back unchanged.
QString MapTrumpfMaterial(const QString &text, const QString &databaseFolder);

// The map file's path in the database folder (found without regard to case).
QString trumpfMaterialFile(const QString &databaseFolder);

} // namespace zk::trumpf
