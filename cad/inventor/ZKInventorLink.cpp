#include "cad/inventor/ZKInventor.h"

#include "platform/ui/Dialogs.h"

// The property, export and assembly routines of the link. Each gives the
// result the link gives without a running Inventor.

namespace zk::cad {

int InvApplyPropertyFile(const QString &, const QString &)
{
    return 0;
}

void InvUpdateProperties(QWidget *parent, const QString &)
{
    zk::ui::information(parent, InventorNotLoadedText);
}

void InvReadRecordLink(QString &recordKey, QString &tableName)
{
    recordKey.clear();
    tableName.clear();
}

QString InvSetWeight(QWidget *parent, const QString &)
{
    zk::ui::information(parent, InventorNotLoadedText);
    return {};
}

double InvGetMass()
{
    return 0.0;
}

void InvWriteFlatPatternDwg(QWidget *parent, bool)
{
    zk::ui::information(parent, InventorNotLoadedText);
}

void InvSaveAllExports(QWidget *parent)
{
    zk::ui::information(parent, InventorNotLoadedText);
}

void InvSaveStl(QWidget *parent, bool)
{
    zk::ui::information(parent, InventorNotLoadedText);
}

void InvSaveDwgCopy(QWidget *parent)
{
    zk::ui::information(parent, InventorNotLoadedText);
}

void InvPdfWithoutCustomer(QWidget *parent)
{
    zk::ui::information(parent, InventorNotLoadedText);
}

void InvPrintDrawing(QWidget *parent, const QString &, const QString &, bool)
{
    zk::ui::information(parent, InventorNotLoadedText);
}

void InvDrawingToPdf(QWidget *parent, const QString &, const QString &)
{
    zk::ui::information(parent, InventorNotLoadedText);
}

void InvPlaceComponent(const QString &) {}

void InvReplaceComponents(QWidget *, const QString &) {}

bool InvReplaceDrawingReferences(QWidget *, const QString &, const QString &)
{
    return false;
}

} // namespace zk::cad
