// The creators of the mask builder for the controls that show no field:
// pagers and pages, panels, labels, string grids, buttons, bevels, shapes
// and pictures, and the data labels.
#include "masks/window/MaskBuilder.h"

#include "masks/data/DataSource.h"
#include "masks/controls/DbLabel.h"
#include "masks/controls/MaskAlign.h"
#include "masks/controls/MaskBevel.h"
#include "masks/controls/MaskBtn.h"
#include "masks/window/MaskDlg.h"
#include "masks/controls/MaskImage.h"
#include "masks/controls/MaskLabel.h"
#include "masks/controls/MaskLook.h"
#include "masks/controls/MaskPanel.h"
#include "masks/controls/MaskShape.h"
#include "masks/controls/OfficePager.h"
#include "platform/fs/CaseLookup.h"
#include "platform/fs/PathMap.h"

#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QTableWidget>

namespace zk::masks {

namespace {

// Each creator turns one parsed section of the mask file into a widget. It makes the widget,
// places it under the parent the section names, usually names it, applies the section's settings
// and ends with finish. Alignment and stacking order come after finish, and a control without a
// usable name goes no further. The creators share the mask window, which holds the main data
// source, the pager look and the handlers that controls call back into. Pages look up their pager
// by name, so the pager's section has to be handled first.
void setHint(QWidget *w, const QString &hint)
{
    w->setProperty("hint", hint);
    w->setToolTip(hint);
}

} // namespace

void MaskBuilder::CreatePageControl(const PageControlSection &s)
{
    auto *pager = new OfficePager;
    place(pager, s.parent, s.geometry);
    if (!AutoName(pager)) {
        delete pager;
        return;
    }
    // The tab font is one look of the window, shared by all its pagers.
    m_mask->setPagerLook({toQFont(s.tabFont), s.tabFont.color.toQColor()});
    // The look is overwritten by each pager section, so the last one decides for the whole window;
    // pagers made earlier are repainted here to match.
    for (OfficePager *p : m_mask->findChildren<OfficePager *>())
        p->setLook(m_mask->pagerLook());
    pager->setLook(m_mask->pagerLook());
    pager->setTabPos(s.tabPos);
    finish(pager);
    setAlign(pager, s.alignment);
    pager->raise();
}

void MaskBuilder::CreatePage(const PageSection &s)
{
    // The cast gives null both for an unknown name and for a component that is not a pager.
    auto *pager = qobject_cast<OfficePager *>(m_mask->FindComponent(s.parent));
    if (!pager)
        return; // a page belongs on a pager; one naming none is left out
    auto *page = new OfficePage;
    if (!AutoName(page)) {
        delete page;
        return;
    }
    // The object name stands in only when the caption key is absent, so AutoName has to run first;
    // a caption that is present but empty stays empty.
    pager->addPage(page, s.caption.value_or(page->objectName()), s.pageIndex);
    m_mask->addTabStop(page);
}

void MaskBuilder::CreateMaskPanel(const PanelSection &s)
{
    QWidget *control = new MaskPanel;
    place(control, s.parent, s.geometry);
    if (!name(control, QStringLiteral("Panel") + QString::number(s.number)))
        return;
    auto *panel = static_cast<MaskPanel *>(control);
    panel->setCaption(s.caption);
    panel->setBevels(s.bevelOuter, s.bevelInner, s.bevelWidth);
    panel->setBorderStyle(s.borderStyle, s.ctl3D);
    panel->setColor(s.color.toQColor());
    applyFont(panel, s.font);
    finish(panel);
    setAlign(panel, s.alignment);
}

void MaskBuilder::CreateMaskLabel(const LabelSection &s)
{
    QWidget *control = new MaskLabel;
    place(control, s.parent, s.geometry);
    if (!name(control, QStringLiteral("Label") + QString::number(s.number)))
        return;
    QPointer<MaskLabel> label = static_cast<MaskLabel *>(control);
    QString caption = s.caption;
    // Only captions without a dot or comma go through the macros; "Name" is passed on, "Nr." is
    // shown as written.
    if (!caption.contains(u'.') && !caption.contains(u','))
        caption = m_host.labelMacros(caption, *m_mask);
    // The macro call runs host code, which may end the build or destroy the label; the QPointer is
    // null in the latter case.
    if (!label || !building())
        return;
    label->setCaption(caption);
    label->setTextLayout(s.alignment, s.layout);
    applyFont(label, s.font);
    label->setWrap(s.wordWrap);
    label->adjustBounds();
    finish(label, true);
}

void MaskBuilder::CreateMaskDBLabel(const DBLabelSection &s)
{
    DataSource *source = m_mask->MainDataSource();
    // Only a label on the mask's own table needs its field there; one with a related table is
    // created regardless.
    if (s.db.isEmpty() && !source->hasField(s.field))
        return;
    QWidget *control = new DbLabel;
    place(control, s.parent, s.geometry);
    if (!name(control, QStringLiteral("DBLabel") + QString::number(s.number)))
        return;
    auto *label = static_cast<DbLabel *>(control);
    if (s.db.isEmpty()) {
        source->setDisplayLabel(s.field, s.desc);
        if (!s.browserEdit)
            source->setReadOnly(s.field, true);
        label->setDataBinding(source, s.field);
        TfrmMaske *mask = m_mask;
        label->onDblClick = [mask](QWidget *w) { mask->FeldDblClick(w); };
    } else {
        // The related table's record comes with the related-record query of
        // the lookup-list fields; until it is there the label stays empty.
        label->setProperty("relatedTable", s.db);
        label->setDataBinding(nullptr, s.field);
    }
    label->setWordWrap(s.wordWrap);
    // 1 is right, 2 is centred and every other value is left; the text always sits at the top.
    label->setAlignment((s.alignment == 1 ? Qt::AlignRight : s.alignment == 2 ? Qt::AlignHCenter : Qt::AlignLeft)
                        | Qt::AlignTop);
    applyFont(label, s.font);
    finish(label);
}

void MaskBuilder::CreateMaskStringGrid(const StringGridSection &s)
{
    QWidget *control = new QTableWidget(4, 4);
    place(control, s.parent, s.geometry);
    if (!name(control, s.name))
        return;
    applyFont(control, s.font);
    finish(control);
    setAlign(control, s.align);
}

void MaskBuilder::CreateMaskButton(const ButtonSection &s)
{
    QWidget *control = new TMaskBtn;
    place(control, s.parent, s.geometry);
    if (!name(control, QStringLiteral("Button") + QString::number(s.number)))
        return;
    auto *b = static_cast<TMaskBtn *>(control);
    b->setText(s.caption);
    setHint(b, s.prgRun);
    b->Tag = s.action;
    b->Margin = s.margin;
    b->Layout = s.layout;
    b->RunAs = s.runAs;
    applyFont(b, s.font);
    // Only action 10 replaces an empty extension with DEFAULT; other actions keep it empty.
    b->ProgExt = s.action == 10 && s.ext.isEmpty() ? QStringLiteral("DEFAULT") : s.ext;
    b->SectionExt = s.extSection;
    b->RegelFeld = s.ruleField;
    b->RegelAusdruck = s.ruleExpression;
    b->RegelFarbe = s.ruleColor;
    b->RegelZeile = s.ruleArea;
    if (s.action == 3 || s.action == 4) {
        // The target mask file: in the mask folder when it names no folder.
        QString target = s.zMaske.toUpper();
        // A blank target is left alone, otherwise the button would point at the bare mask folder.
        if (!target.trimmed().isEmpty() && !target.contains(u'\\') && !target.contains(u'/'))
            target = m_settings.maskFolder + target;
        b->ZuweisMaske = target.trimmed();
    } else {
        b->ZuweisMaske = s.zMaske.trimmed();
    }
    // The two keys keep opposite sides of the first colon: "A:B" gives B for the field here, but A
    // for the index below. Without a colon the whole text is taken.
    const qsizetype colon = s.zFeld.indexOf(u':');
    b->ZuweisFeld = colon < 0 ? s.zFeld : s.zFeld.mid(colon + 1);
    b->ZuweisFeldEx = s.zFeldEx;
    const qsizetype indexColon = s.zIndex.indexOf(u':');
    b->IndexFeld = indexColon < 0 ? s.zIndex : s.zIndex.left(indexColon);
    b->FoundMask = -1;
    if (s.action == 1)
        m_mask->setDrawingButton(b);
    // A button without a handler would take clicks and do nothing: it waits,
    // disabled, for the window's button handler.
    b->setEnabled(m_mask->servesButton(b->Tag));
    TfrmMaske *mask = m_mask;
    // With the mask as context, the connection ends when either the mask or the button is
    // destroyed, so neither captured pointer is used after that.
    QObject::connect(b, &QPushButton::clicked, mask, [mask, b] { mask->maskButtonClicked(*b); });
    finish(b);
}

void MaskBuilder::CreateMaskBevel(const BevelSection &s)
{
    QWidget *control = new MaskBevel(s.typ);
    place(control, s.parent, s.geometry);
    if (!name(control, QStringLiteral("Bevel") + QString::number(s.number)))
        return;
    finish(control, true);
}

void MaskBuilder::CreateMaskShape(const ShapeSection &s)
{
    auto *shape = new MaskShape(s.typ);
    place(shape, s.parent, s.geometry);
    shape->setColors(s.fillColor.toQColor(), s.penColor.toQColor());
    finish(shape, true);
    // Lowering puts the shape behind its siblings so that it does not cover controls; of two
    // overlapping shapes, the later section ends up underneath.
    shape->lower();
}

void MaskBuilder::CreateMaskImage(const ImageSection &s)
{
    auto *image = new MaskImage;
    place(image, s.parent, s.geometry);
    // The hint keeps the file name as the section writes it, not the resolved path.
    setHint(image, s.fileName);
    if (!s.fileName.isEmpty()) {
        // A name without folder lies beside the mask file.
        QString path = zk::fs::pathMap().toLocal(s.fileName);
        // For a mask file in /data/masks, "logo.bmp" becomes /data/masks/logo.bmp. The test needs
        // the mapped local path, so it follows toLocal.
        if (QFileInfo(path).isRelative())
            path = QFileInfo(m_file.fileName()).dir().filePath(path);
        path = zk::fs::resolveCase(path);
        // When the file is missing, the control is still created, just without a picture.
        if (QFileInfo(path).isFile())
            image->load(path);
    }
    finish(image, true);
    image->lower();
}

} // namespace zk::masks
