#pragma once
// The assembly structure read through Inventor's read-only Apprentice server
// ("Inventor.ApprenticeServer"), one server per opened file as the export
// walks the levels.

#include "cad/assemblyexport/AssemblyStructure.h"

class QWidget;

namespace zk::cad::asmexport {

class ApprenticeReader final : public StructureReader
{
public:
    std::optional<AsmDocument> open(const QString &file, QString *error) override;
};

// Whether the Apprentice server can be reached here; false: the command shows
// why (as an error box) before it opens the window.
bool checkApprentice(QWidget *parent);

} // namespace zk::cad::asmexport
