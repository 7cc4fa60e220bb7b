#pragma once
// Scanners through SANE. The library is set up on first use and kept for the
// run; it reads its backend list from $SANE_CONFIG_DIR when set (the tests
// point it at a folder whose dll.conf names the `test` backend). scan() blocks
// until the picture is read: call it on a worker thread and let the UI thread
// keep painting; `cancel` stops it between two reads.

#include <QImage>
#include <QList>
#include <QString>

#include <atomic>

namespace zk::scan {

struct Device
{
    QString name;   // what scan() takes
    QString vendor;
    QString model;
    QString type;
    QString label() const; // "vendor model (name)"
};

// The devices found; an empty list with a German reason in *error when SANE
// cannot be set up.
QList<Device> devices(QString *error = nullptr);

struct ScanResult
{
    QImage image;
    bool cancelled = false;
    QString error; // German; empty on success and on cancel
};

// One picture from the device with its current settings.
ScanResult scan(const QString &deviceName, const std::atomic<bool> *cancel = nullptr);

} // namespace zk::scan
