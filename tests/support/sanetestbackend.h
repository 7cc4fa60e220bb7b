#pragma once
// SANE's `test` backend for tests that scan: Debian ships it switched off, so
// a folder of our own names it in dll.conf and gives it a colour pattern of
// 80 x 100 mm at 50 dpi; SANE_CONFIG_DIR points there (SANE reads it when it
// starts, on first use).

#include <QDir>
#include <QFile>

#include <dlfcn.h>

namespace zk::test {

inline bool useSaneTestBackend(const QString &folder)
{
    QFile dll(QDir(folder).filePath(QStringLiteral("dll.conf")));
    if (!dll.open(QIODevice::WriteOnly) || dll.write("test\n") < 0)
        return false;
    dll.close();
    QFile conf(QDir(folder).filePath(QStringLiteral("test.conf")));
    if (!conf.open(QIODevice::WriteOnly))
        return false;
    conf.write("number_of_devices 1\nmode Color\ndepth 8\nthree-pass false\nresolution_min 1.0\n"
               "resolution_max 1200.0\nresolution_quant 1.0\nresolution 50.0\n"
               "test-picture \"Color pattern\"\ngeometry_min 0.0\ngeometry_max 200.0\ngeometry_quant 1.0\n"
               "tl_x 0.0\ntl_y 0.0\nbr_x 80.0\nbr_y 100.0\n");
    conf.close();
    // SANE unloads its test backend at exit, before the leak check runs; kept
    // loaded, the backend's own leftovers are named and suppressed
    // (scripts/lsan.supp) instead of showing as leaks of an unknown module.
    if (!dlopen("libsane-test.so.1", RTLD_NOW | RTLD_NODELETE)
        && !dlopen("/usr/lib/x86_64-linux-gnu/sane/libsane-test.so.1", RTLD_NOW | RTLD_NODELETE))
        return false;
    qputenv("SANE_CONFIG_DIR", folder.toLocal8Bit());
    return true;
}

} // namespace zk::test
