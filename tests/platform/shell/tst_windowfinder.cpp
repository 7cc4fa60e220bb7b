/*
 * Starts a private X server, connects to it with xcb and checks how the finder looks up, raises
 * and attributes windows. createWindow puts a window with a chosen title, mapping and pid on the
 * server through m_conn; the finder reaches the same server through DISPLAY, and stacking or the
 * event queue then shows what it did. initTestCase fills the connection, atoms and root window
 * that the later slots share. QtTest runs the slots in declaration order, and withoutWindowManager
 * has to come before withWindowManager, which leaves a client list on the root.
 */
#include "platform/shell/WindowFinder.h"

#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include <cstdlib>
#include <unistd.h>

using namespace zk::shell;

namespace {

// A round trip: every request sent before it has been handled by the server.
void sync(xcb_connection_t *conn)
{
    // Asking for the input focus changes nothing, but the server handles the requests of one
    // connection in order, so this reply proves the earlier ones are done. Waiting for it also
    // flushes xcb's output buffer. The reply is malloc'ed and belongs to the caller.
    std::free(xcb_get_input_focus_reply(conn, xcb_get_input_focus(conn), nullptr));
}

} // namespace

// Runs the finder against a private Xvfb display. The test itself plays the window
// manager where one is needed: it publishes _NET_CLIENT_LIST and catches the
// _NET_ACTIVE_WINDOW request.
class TestWindowFinder : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void noDisplayFindsNothing();
    void withoutWindowManager();
    void withWindowManager();

private:
    xcb_window_t createWindow(const QByteArray &title, bool map, quint32 pid);
    QList<xcb_window_t> stacking();

    QProcess m_xvfb;
    QByteArray m_display;
    // Stays null when initTestCase stops early, which is how cleanupTestCase knows there is
    // nothing to disconnect.
    xcb_connection_t *m_conn = nullptr;
    xcb_ewmh_connection_t m_ewmh{};
    xcb_window_t m_root = 0;
};

void TestWindowFinder::initTestCase()
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty())
        QSKIP("Xvfb is not installed");
    // With -displayfd 1 the server picks a free display number itself and writes it to stdout, so
    // a display already in use on the machine does not collide with the test.
    m_xvfb.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                        QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                        QStringLiteral("320x240x24")});
    QVERIFY(m_xvfb.waitForStarted());
    // Waits for a whole line, not just some bytes. The loop also ends when a wait times out after
    // 20 seconds or the server exits; with no output the number is then empty and the check below
    // fails.
    while (!m_xvfb.canReadLine() && m_xvfb.waitForReadyRead(20000)) {
    }
    const QByteArray number = m_xvfb.readLine().trimmed();
    QVERIFY2(!number.isEmpty(), "Xvfb gave no display number");
    m_display = ":" + number;
    // The finder functions take no connection argument, so the environment is what leads them to
    // the private server.
    qputenv("DISPLAY", m_display);
    m_conn = xcb_connect(m_display.constData(), nullptr);
    // xcb_connect reports a failure through the error state of the connection, so a non-null
    // pointer alone proves nothing.
    QVERIFY(m_conn && !xcb_connection_has_error(m_conn));
    QVERIFY(xcb_ewmh_init_atoms_replies(&m_ewmh, xcb_ewmh_init_atoms(m_conn, &m_ewmh), nullptr));
    m_root = m_ewmh.screens[0]->root;
}

void TestWindowFinder::cleanupTestCase()
{
    if (m_conn) {
        xcb_ewmh_connection_wipe(&m_ewmh);
        xcb_disconnect(m_conn);
    }
    if (m_xvfb.state() != QProcess::NotRunning) {
        m_xvfb.terminate();
        // A server that ignores the polite request for 10 seconds is killed, so it does not
        // outlive the test.
        if (!m_xvfb.waitForFinished(10000))
            m_xvfb.kill();
    }
}

// Creates a child of the root, which the server puts on top of its siblings. The title must be
// UTF-8, and a pid of 0 means the window gets no pid property at all.
xcb_window_t TestWindowFinder::createWindow(const QByteArray &title, bool map, quint32 pid)
{
    const xcb_window_t w = xcb_generate_id(m_conn);
    xcb_create_window(m_conn, XCB_COPY_FROM_PARENT, w, m_root, 0, 0, 50, 50, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      m_ewmh.screens[0]->root_visual, 0, nullptr);
    xcb_ewmh_set_wm_name(&m_ewmh, w, static_cast<uint32_t>(title.size()), title.constData());
    if (pid)
        xcb_ewmh_set_wm_pid(&m_ewmh, w, pid);
    if (map)
        xcb_map_window(m_conn, w);
    // Without the round trip the requests could still sit in the buffer when the finder asks the
    // server over its own path.
    sync(m_conn);
    return w;
}

// Lists the children of the root from bottom to top, so the last entry is the topmost window.
// Unmapped windows are included.
QList<xcb_window_t> TestWindowFinder::stacking()
{
    QList<xcb_window_t> result;
    xcb_query_tree_reply_t *tree = xcb_query_tree_reply(m_conn, xcb_query_tree(m_conn, m_root), nullptr);
    if (!tree)
        return result;
    // The array lies inside the reply, so the ids are copied out before the reply is freed.
    const xcb_window_t *children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i)
        result.append(children[i]);
    std::free(tree);
    return result;
}

void TestWindowFinder::noDisplayFindsNothing()
{
    // The later slots need the private display again, so the value is put back at the end. That
    // they then find windows also shows that the finder does not remember the missing display.
    const QByteArray saved = qgetenv("DISPLAY");
    qunsetenv("DISPLAY");
    QVERIFY(!hasX11Display());
    QCOMPARE(findTopLevelWindow(QStringLiteral("Zalkor")), 0u);
    QVERIFY(!bringWindowToFront(QStringLiteral("Zalkor")));
    QVERIFY(!processHasWindow(::getpid()));
    qputenv("DISPLAY", saved);
}

void TestWindowFinder::withoutWindowManager()
{
    const xcb_window_t main = createWindow(QByteArrayLiteral("Zalkor"), true, quint32(::getpid()));
    const xcb_window_t hidden = createWindow(QByteArrayLiteral("Versteckt"), false, 0);
    const xcb_window_t other = createWindow(QByteArrayLiteral("Zeichnung – Ä"), true, 0);
    QVERIFY(hasX11Display());

    // Titles match without regard to case, beyond ASCII too (Ä and ä), but only as a whole: "Zalk"
    // does not find "Zalkor".
    QCOMPARE(findTopLevelWindow(QStringLiteral("zalkor")), quint32(main));
    QCOMPARE(findTopLevelWindow(QString::fromUtf8("ZEICHNUNG – ä")), quint32(other));
    QCOMPARE(findTopLevelWindow(QStringLiteral("Zalk")), 0u);
    QCOMPARE(findTopLevelWindow(QStringLiteral("Versteckt")), 0u); // not mapped
    QVERIFY(processHasWindow(::getpid()));
    QVERIFY(!processHasWindow(1));

    // The window created last is on top at first, so finding main there afterwards can only come
    // from the raise.
    QCOMPARE(stacking().last(), other);
    QVERIFY(bringWindowToFront(QStringLiteral("ZALKOR")));
    sync(m_conn);
    QCOMPARE(stacking().last(), main);
    QVERIFY(!bringWindowToFront(QStringLiteral("Fehlt")));

    for (xcb_window_t w : {main, hidden, other})
        xcb_destroy_window(m_conn, w);
    sync(m_conn);
}

void TestWindowFinder::withWindowManager()
{
    // Become the window manager: requests to the root come to this connection.
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    // Just one client may select substructure redirect on a window. A null result means no error
    // came back, so this connection now holds the role.
    QVERIFY(!xcb_request_check(
        m_conn, xcb_change_window_attributes_checked(m_conn, m_root, XCB_CW_EVENT_MASK, &mask)));
    // A managed client may be unmapped (minimised); a mapped window outside the list is no client.
    const xcb_window_t iconic = createWindow(QByteArrayLiteral("Inventor - Teil.ipt"), false, 4242);
    // The redirect does not apply to the connection that selected it, so this window really is
    // mapped and is refused only because it is missing from the client list.
    const xcb_window_t stray = createWindow(QByteArrayLiteral("Stray"), true, 0);
    xcb_window_t clients[] = {iconic};
    xcb_ewmh_set_client_list(&m_ewmh, 0, 1, clients);
    sync(m_conn);
    while (xcb_generic_event_t *e = xcb_poll_for_event(m_conn))
        std::free(e);

    QCOMPARE(findTopLevelWindow(QStringLiteral("inventor - teil.ipt")), quint32(iconic));
    QCOMPARE(findTopLevelWindow(QStringLiteral("Stray")), 0u);
    QVERIFY(processHasWindow(4242));
    // True here means that the request was sent: the test never activates the window in answer to
    // it.
    QVERIFY(bringWindowToFront(QStringLiteral("Inventor - Teil.ipt")));

    xcb_window_t requested = 0;
    uint32_t source = 0;
    // The message arrives asynchronously, so the queue is polled until it shows up or 10 seconds
    // pass.
    QTRY_VERIFY_WITH_TIMEOUT(([&] {
                                 while (xcb_generic_event_t *e = xcb_poll_for_event(m_conn)) {
                                     // The top bit marks an event sent by another client, as 33 +
                                     // 128 = 161 for a client message; the mask brings it back to
                                     // 33.
                                     if ((e->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                                         auto *cm = reinterpret_cast<xcb_client_message_event_t *>(e);
                                         if (cm->type == m_ewmh._NET_ACTIVE_WINDOW) {
                                             requested = cm->window;
                                             source = cm->data.data32[0];
                                         }
                                     }
                                     std::free(e);
                                 }
                                 return requested != 0;
                             }()),
                             10000);
    QCOMPARE(requested, iconic);
    QCOMPARE(source, uint32_t(XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER));
    xcb_destroy_window(m_conn, iconic);
    xcb_destroy_window(m_conn, stray);
    sync(m_conn);
}

// Uses a QCoreApplication, which needs no display of its own before Xvfb is running.
QTEST_GUILESS_MAIN(TestWindowFinder)
#include "tst_windowfinder.moc"
