/*
 * Turns the counter settings into a list of "name+suffix" entries and later splits them again to
 * build the texts for a drawn number.
 */
#include "masks/data/MaskNumbering.h"

#include "core/macros/Counter.h"
#include "masks/definition/TableIni.h"

namespace zk::masks {

void MaskNumbering::configure(const QString &counterFile, const QList<CounterField> &fields,
                              const QString &databaseFolder)
{
    Zaehlerdatei = counterFile;
    ZaehlerFelder.clear();
    Dateizaehler = !Zaehlerdatei.isEmpty();
    if (!Dateizaehler)
        return;
    Zaehlerdatei = CounterFilePath(Zaehlerdatei, databaseFolder);
    for (const CounterField &f : fields)
        ZaehlerFelder << (f.suffix.isEmpty() ? f.name : f.name + u'+' + f.suffix);
    // A counter file without fields leaves the numbering off, though the path stays set.
    Dateizaehler = !ZaehlerFelder.isEmpty();
}

void MaskNumbering::settle()
{
    NummerVergeben = false;
    NummerVergebenString = false;
}

QList<QPair<QString, QString>> MaskNumbering::fieldTexts(const QString &prefix, int number) const
{
    QList<QPair<QString, QString>> texts;
    for (const QString &item : ZaehlerFelder) {
        // Only the first plus separates: "NR+-A" with prefix "P" and number 7 gives the field NR
        // the text "P7-A".
        const qsizetype plus = item.indexOf(u'+');
        const QString name = plus < 0 ? item : item.left(plus);
        const QString suffix = plus < 0 ? QString() : item.mid(plus + 1);
        texts.append({name, prefix + QString::number(number) + suffix});
    }
    return texts;
}

} // namespace zk::masks
