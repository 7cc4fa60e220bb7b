#pragma once
// What the assembly export reads of an assembly: the display name of a
// document and the files it references, one level at a time. Inventor's
// read-only "Apprentice" server answers this; tests and the automation layer
// hand in their own reader.

#include <QList>
#include <QString>

#include <optional>

namespace zk::cad::asmexport {

struct AsmReference
{
    QString fullFileName; // as the server names it (may be a Windows path)
    QString displayName;
};

struct AsmDocument
{
    QString displayName;
    QList<AsmReference> references; // in the document's order
};

class StructureReader
{
public:
    virtual ~StructureReader();
    // Opens the file and gives its structure; nullopt and the server's text in
    // *error when the server refuses.
    virtual std::optional<AsmDocument> open(const QString &file, QString *error) = 0;
};

} // namespace zk::cad::asmexport
