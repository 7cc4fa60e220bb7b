#pragma once
// Lays a report definition out over its data, one page at a time: bands that
// grow with their texts and break over pages, groups with headers and footers,
// detail bands, page headers and footers, report title and summary. Each page
// is handed to a sink as soon as it is complete and not kept, so the memory a
// run needs does not grow with the number of pages.

#include <platform/report/DataSet.h>
#include <platform/report/Definition.h>
#include <platform/report/Page.h>

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

namespace zk::report {

// A script function offered to report expressions (FindFile, FrFileExists, ...).
using Function = std::function<QVariant(const QVariantList &args)>;
// Runs a query defined inside a report; nullptr with a German text in *error
// when it may not or cannot run.
using QueryRunner = std::function<std::unique_ptr<DataSet>(const QString &sql, QString *error)>;

struct Bindings
{
    QHash<QString, DataSet *> dataSets;            // by name, compared without regard to case
    QList<QPair<QString, QString>> variables;      // name and expression; a name with a leading blank is a category
    QHash<QString, Function> functions;            // by upper-case name
    QueryRunner queryRunner;
};

class Engine
{
public:
    Engine(const Definition &definition, const Bindings &bindings);
    ~Engine();
    Engine(const Engine &) = delete;
    Engine &operator=(const Engine &) = delete;

    // Lays the report out. The sink gets each page in order; when it returns
    // false the run stops (cancelled). False when cancelled or when the report
    // cannot run at all (see errors()).
    bool run(const std::function<bool(Page &&page)> &sink);

    int pageCount() const;
    bool cancelled() const;
    // Expressions that could not be evaluated and other faults, each once.
    QStringList errors() const;
    // What the report holds that this layer does not run (scripts, dialog
    // pages, OLE and cross-tab objects, ...), each named once.
    QStringList unsupported() const;

private:
    class Private;
    std::unique_ptr<Private> d;
};

} // namespace zk::report
