/*
 * Saves six environment variables, points them at subfolders of a temporary folder and puts the
 * old values back on destruction. The environment belongs to the whole process, so create the
 * object before the code under test reads its paths, and let nested objects die in reverse order.
 */
#include "tests/support/testhome.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace zk::test {

namespace {
// Each variable the constructor sets must be listed here, or the destructor would not restore it.
const char *const kVariables[] = {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME",
                                  "XDG_RUNTIME_DIR", "XDG_DATA_DIRS", "XDG_CACHE_HOME"};
}

TestHome::TestHome()
{
    for (const char *name : kVariables)
        m_saved.append({name, qgetenv(name)});
    const QString root = m_dir.path();
    for (const char *sub : {"home", "data", "config", "runtime", "common", "cache"})
        QDir(root).mkpath(QLatin1String(sub));
    // The XDG rules ask for a runtime folder that its owner alone can access.
    QFile::setPermissions(root + QLatin1String("/runtime"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("HOME", QFile::encodeName(root + QLatin1String("/home")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome()));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeDir()));
    qputenv("XDG_DATA_DIRS", QFile::encodeName(dataDirs()));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(root + QLatin1String("/cache")));
}

TestHome::~TestHome()
{
    for (const auto &[name, value] : m_saved) {
        // A null value means the variable was not set, an empty one that it was set to nothing;
        // the two are restored differently.
        if (value.isNull())
            qunsetenv(name.constData());
        else
            qputenv(name.constData(), value);
    }
}

QString TestHome::dataHome() const { return m_dir.path() + QLatin1String("/data"); }
QString TestHome::configHome() const { return m_dir.path() + QLatin1String("/config"); }
QString TestHome::runtimeDir() const { return m_dir.path() + QLatin1String("/runtime"); }
QString TestHome::dataDirs() const { return m_dir.path() + QLatin1String("/common"); }

} // namespace zk::test
