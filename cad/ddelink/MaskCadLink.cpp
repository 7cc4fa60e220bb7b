/*
 * Keeps the tie between a mask window and its external program: one DDE conversation per mask and
 * the title of the program's window. Both hang on the mask's DDE client, the title as a dynamic
 * property, so this object holds no state per mask. DDEVerbinden replaces the conversation,
 * ChangeWindow finds and remembers the window, and closeLink drops both. The window functions are
 * held as callables that can be replaced, and writing the hand-over file is passed on to the
 * writer.
 */
#include "cad/ddelink/MaskCadLink.h"

#include "cad/handover/HandOver.h"
#include "core/context/Busy.h"
#include "core/settings/ExtPrg.h"
#include "core/placeholders/Placeholders.h"
#include "masks/window/MaskDlg.h"
#include "masks/window/MaskFrame.h"
#include "platform/dde/Client.h"
#include "platform/shell/WindowFinder.h"

namespace zk::cad {

namespace {

// The conversation's tag: the program window found last (its title here,
// since titles are how this platform finds windows).
constexpr char kWindowTag[] = "Tag";
constexpr char16_t kEscape = 27;

} // namespace

MaskCadLink::MaskCadLink(zk::masks::OrderTable &orders)
    : m_writer(std::make_unique<HandOverWriter>(orders))
    , m_exists([](const QString &title) { return zk::shell::findTopLevelWindow(title) != 0; })
    , m_bringForward([](const QString &title) { return zk::shell::bringWindowToFront(title); })
{
}

MaskCadLink::~MaskCadLink() = default;

void MaskCadLink::setWindowFinder(std::function<bool(const QString &)> exists,
                                  std::function<bool(const QString &)> bringForward)
{
    m_exists = std::move(exists);
    m_bringForward = std::move(bringForward);
}

bool MaskCadLink::WriteCADFile(TfrmMaske &mask, const QString &userProperties, const QString &fileName)
{
    return m_writer->WriteCADFile(mask, userProperties, fileName);
}

void MaskCadLink::DDEVerbinden(TfrmMaske &mask, const QString &service, const QString &topic, const QString &item,
                               bool sendEsc)
{
    // These refusals come before close(), so a busy host or an empty service name leaves a running
    // conversation as it was.
    zk::dde::Client *dde = mask.ddeClient();
    if (!dde || mask.host().busyState().isBusy() || service.isEmpty())
        return;
    dde->close();
    // A service nobody offers leaves the conversation closed, without a word;
    // the Escape below then fails and tells the caller.
    (void)dde->connectTo(service, topic);
    if (sendEsc)
        mask.CallDDE(QString(kEscape), item, false);
}

void MaskCadLink::closeLink(TfrmMaske &mask)
{
    if (zk::dde::Client *dde = mask.ddeClient()) {
        dde->close();
        // Without clearing the title, the next ChangeWindow would raise the old program's window
        // instead of searching anew.
        dde->setProperty(kWindowTag, QString());
    }
    mask.setDdeConnected(false);
}

QString MaskCadLink::rememberedWindow(const TfrmMaske &mask)
{
    return mask.ddeClient() ? mask.ddeClient()->property(kWindowTag).toString() : QString();
}

void MaskCadLink::ChangeWindow(TfrmMaske &mask, int extensionIndex)
{
    const zk::masks::MaskSettings settings = mask.host().settings();
    if (extensionIndex < 0 || extensionIndex >= settings.extPrograms.size())
        return;
    const PExtList &entry = settings.extPrograms.at(extensionIndex);
    auto minimize = [&] {
        if (entry.PrgZKMinimize && m_minimize)
            m_minimize();
    };
    if (entry.PrgChangeWin) {
        const QString remembered = rememberedWindow(mask);
        // The remembered title is checked again because the program may have been closed since;
        // then the search below runs afresh.
        if (!remembered.isEmpty() && m_exists(remembered)) {
            m_bringForward(remembered);
            minimize();
            return;
        }
        mask.setDdeConnected(mask.ddeConnected());
        const QString hint = mask.frame().statusHint();
        QString title = Parameter(entry.PrgDDETitel, hint, &mask);
        bool found = !title.isEmpty() && m_bringForward(title);
        // Second try with the extension added to the hint: hint "A100" and extension ".dwg" pass
        // "A100.dwg". The extension list may be shorter than the program list, so its index is
        // checked separately.
        if (!found) {
            const QString ext = extensionIndex < settings.extensions.size() ? settings.extensions.at(extensionIndex)
                                                                             : QString();
            title = Parameter(entry.PrgDDETitel, hint + ext, &mask);
            found = !title.isEmpty() && m_bringForward(title);
        }
        // Stored only after a hit, so a failed search keeps the title found earlier.
        if (found && mask.ddeClient())
            mask.ddeClient()->setProperty(kWindowTag, title);
    }
    // Runs whether or not a window was found, and also when changing windows is off for the entry.
    minimize();
}

} // namespace zk::cad
