/*
 * Answers questions about other programs' top-level windows by opening an X11 connection for each
 * call, listing the windows and comparing title or process id up to the first match. The helper
 * class owns the connection and the EWMH data, and ok() must be true before its queries are used,
 * since they rely on both unchecked. The window list comes from the window manager when there is
 * one, otherwise from the root window. Which source was used also decides whether a found window
 * must be mapped and raised directly.
 */
#include "platform/shell/WindowFinder.h"

#include <QGuiApplication>

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include <cstdlib>
#include <functional>
#include <vector>

namespace zk::shell {

namespace {

// One short-lived connection per question; the program asks rarely.
class X11
{
public:
    X11()
    {
        if (!hasX11Display())
            return;
        // xcb_connect returns an object even when connecting fails, so the error state has to be
        // asked for. The destructor disconnects such a failed connection too, which frees it.
        m_conn = xcb_connect(nullptr, &m_screen);
        if (!m_conn || xcb_connection_has_error(m_conn))
            return;
        // The atom requests go out together and their replies are awaited here. m_ok becomes true
        // only after this, so it vouches for the screen table and the atoms as well as for the
        // connection.
        xcb_intern_atom_cookie_t *cookies = xcb_ewmh_init_atoms(m_conn, &m_ewmh);
        m_ok = cookies && xcb_ewmh_init_atoms_replies(&m_ewmh, cookies, nullptr);
    }
    ~X11()
    {
        if (m_ok)
            xcb_ewmh_connection_wipe(&m_ewmh);
        if (m_conn)
            xcb_disconnect(m_conn);
    }
    X11(const X11 &) = delete;
    X11 &operator=(const X11 &) = delete;

    bool ok() const { return m_ok; }
    xcb_connection_t *conn() const { return m_conn; }
    xcb_ewmh_connection_t *ewmh() { return &m_ewmh; }
    int screen() const { return m_screen; }
    // Valid only when ok(), because the atom setup fills the screens array.
    xcb_window_t root() const { return m_ewmh.screens[m_screen]->root; }

    // Managed clients when a window manager runs, else the mapped children of the root.
    std::vector<xcb_window_t> topLevelWindows(bool *managed)
    {
        std::vector<xcb_window_t> result;
        xcb_ewmh_get_windows_reply_t list;
        // The reply owns the array, so the ids are copied before the wipe. An empty client list
        // still counts as managed and does not lead to the root query.
        if (xcb_ewmh_get_client_list_reply(&m_ewmh, xcb_ewmh_get_client_list(&m_ewmh, m_screen), &list, nullptr)) {
            result.assign(list.windows, list.windows + list.windows_len);
            xcb_ewmh_get_windows_reply_wipe(&list);
            *managed = true;
            return result;
        }
        *managed = false;
        xcb_query_tree_reply_t *tree = xcb_query_tree_reply(m_conn, xcb_query_tree(m_conn, root()), nullptr);
        if (!tree)
            return result;
        const xcb_window_t *children = xcb_query_tree_children(tree);
        const int count = xcb_query_tree_children_length(tree);
        for (int i = 0; i < count; ++i) {
            // Each child costs a round trip. A window can vanish after the tree was read; its
            // reply is then null and it is skipped. Override-redirect windows, such as menus and
            // tooltips, are no top-level windows in this sense.
            xcb_get_window_attributes_reply_t *attr =
                xcb_get_window_attributes_reply(m_conn, xcb_get_window_attributes(m_conn, children[i]), nullptr);
            if (attr && attr->map_state == XCB_MAP_STATE_VIEWABLE && !attr->override_redirect)
                result.push_back(children[i]);
            std::free(attr);
        }
        std::free(tree);
        return result;
    }

    QString title(xcb_window_t window)
    {
        xcb_ewmh_get_utf8_strings_reply_t name;
        if (xcb_ewmh_get_wm_name_reply(&m_ewmh, xcb_ewmh_get_wm_name(&m_ewmh, window), &name, nullptr)) {
            // The strings in the reply are not null-terminated, so the length must be passed.
            const QString text = QString::fromUtf8(name.strings, name.strings_len);
            xcb_ewmh_get_utf8_strings_reply_wipe(&name);
            return text;
        }
        // Older programs set only the ICCCM WM_NAME (Latin-1).
        xcb_get_property_reply_t *reply = xcb_get_property_reply(
            m_conn, xcb_get_property(m_conn, 0, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 0, 1024), nullptr);
        QString text;
        if (reply) {
            // The requested length of 1024 counts four-byte units, so up to 4096 bytes of title
            // arrive. A window without the property gives length 0 and so an empty title.
            text = QString::fromLatin1(static_cast<const char *>(xcb_get_property_value(reply)),
                                       xcb_get_property_value_length(reply));
            std::free(reply);
        }
        return text;
    }

    qint64 pid(xcb_window_t window)
    {
        // Clients set this property themselves and some do not; 0 then means that the process is
        // unknown.
        uint32_t pid = 0;
        if (xcb_ewmh_get_wm_pid_reply(&m_ewmh, xcb_ewmh_get_wm_pid(&m_ewmh, window), &pid, nullptr))
            return pid;
        return 0;
    }

private:
    xcb_connection_t *m_conn = nullptr;
    xcb_ewmh_connection_t m_ewmh{};
    int m_screen = 0;
    bool m_ok = false;
};

} // namespace

bool hasX11Display()
{
    // A plain QCoreApplication has no platform to ask, so the cast fails for it and DISPLAY
    // decides.
    if (QGuiApplication::instance() && qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return QGuiApplication::platformName() == QLatin1String("xcb");
    return !qEnvironmentVariableIsEmpty("DISPLAY");
}

quint32 findTopLevelWindow(const QString &title)
{
    X11 x;
    if (!x.ok())
        return 0;
    bool managed = false;
    for (xcb_window_t w : x.topLevelWindows(&managed)) {
        // Untitled windows read as an empty title, so an empty search text matches the first of
        // them.
        if (x.title(w).compare(title, Qt::CaseInsensitive) == 0)
            return w;
    }
    return 0;
}

bool bringWindowToFront(const QString &title)
{
    X11 x;
    if (!x.ok())
        return false;
    bool managed = false;
    xcb_window_t found = 0;
    for (xcb_window_t w : x.topLevelWindows(&managed)) {
        if (x.title(w).compare(title, Qt::CaseInsensitive) == 0) {
            found = w;
            break;
        }
    }
    if (!found)
        return false;
    // Source "pager" (2): a request on the user's behalf, which window managers honour
    // even with focus-stealing prevention.
    xcb_ewmh_request_change_active_window(x.ewmh(), x.screen(), found, XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER,
                                          XCB_CURRENT_TIME, XCB_NONE);
    if (!managed) {
        // Nobody handles the request without a window manager: map and raise directly.
        const uint32_t above = XCB_STACK_MODE_ABOVE;
        xcb_map_window(x.conn(), found);
        xcb_configure_window(x.conn(), found, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    }
    // A round trip, so the server has handled the requests before the connection
    // closes and before the caller goes on.
    std::free(xcb_get_input_focus_reply(x.conn(), xcb_get_input_focus(x.conn()), nullptr));
    return true;
}

bool processHasWindow(qint64 pid)
{
    X11 x;
    // Windows of unknown process report 0, so a pid of 0 would match them if it were let through.
    if (!x.ok() || pid <= 0)
        return false;
    bool managed = false;
    for (xcb_window_t w : x.topLevelWindows(&managed)) {
        if (x.pid(w) == pid)
            return true;
    }
    return false;
}

} // namespace zk::shell
