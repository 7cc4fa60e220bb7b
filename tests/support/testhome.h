#pragma once
#include <QString>
#include <QTemporaryDir>

namespace zk::test {

// Points HOME and the XDG folders at a fresh temporary folder for the life of
// the object, so a test never reads or writes the real user's files.
class TestHome
{
public:
    TestHome();
    ~TestHome();
    TestHome(const TestHome &) = delete;
    TestHome &operator=(const TestHome &) = delete;

    QString path() const { return m_dir.path(); }
    QString dataHome() const;    // $XDG_DATA_HOME
    QString configHome() const;  // $XDG_CONFIG_HOME
    QString runtimeDir() const;  // $XDG_RUNTIME_DIR (mode 0700)
    QString dataDirs() const;    // first entry of $XDG_DATA_DIRS

private:
    QTemporaryDir m_dir;
    QList<QPair<QByteArray, QByteArray>> m_saved;
};

} // namespace zk::test
