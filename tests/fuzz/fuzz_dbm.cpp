// Mask definition files come from the shared mask folder. Any content gives a
// mask definition (with defaults where keys are missing or wrong), never a
// crash or a loop without end.
#include "masks/definition/DbmFile.h"
#include "masks/definition/MaskDefinition.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    zk::masks::DbmFile file;
    file.loadFromBytes(QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)),
                       QStringLiteral("/masken/fuzz.dbm"));
    (void)zk::masks::MaskDefinition::read(file);
    (void)file.sectionLines(QStringLiteral("Sort"));
    return 0;
}
