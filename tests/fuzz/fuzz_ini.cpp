// INI files from other programs and users: table settings, counters, the user's
// settings. Whatever the bytes, reading never fails hard, an untouched file is
// written back byte for byte, and a value written reads back.
#include "FuzzCheck.h"

#include "platform/ini/IniFile.h"

#include <cstdint>

using zk::ini::IniFile;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const auto fallback : {zk::text::Encoding::Utf8, zk::text::Encoding::Windows1252}) {
        IniFile ini;
        ini.loadFromBytes(bytes, fallback);
        FUZZ_CHECK(ini.toBytes() == bytes);

        const QStringList sections = ini.readSections();
        for (const QString &section : sections.mid(0, 16)) {
            for (const auto &[key, value] : ini.readSectionValues(section)) {
                (void)ini.readInteger(section, key, 0);
                (void)ini.readFloat(section, key, 0);
                (void)ini.readBool(section, key, false);
            }
            (void)ini.readList(section, QStringLiteral("MaxExt"), QStringLiteral("Ext-"));
            (void)ini.numberedSections(section);
        }
        const QString section = sections.value(0, QStringLiteral("Zaehler"));
        if (ini.writeString(section, QStringLiteral("Nummer"), QStringLiteral("4711 Prüf"))) {
            IniFile again;
            again.loadFromBytes(ini.toBytes(), fallback);
            FUZZ_CHECK(again.readString(section, QStringLiteral("Nummer")) == QStringLiteral("4711 Prüf"));
        }
        ini.deleteKey(section, QStringLiteral("Nummer"));
        ini.eraseSection(sections.value(1));
        (void)ini.toBytes();
    }
    return 0;
}
