/*
 * Supplies the parts of the host interface that need no main window: a single-value lookup over a
 * given connection and the default way to open an address.
 */
#include "masks/window/MaskServices.h"

#include "platform/db/Connection.h"

#include "platform/shell/Desktop.h"

namespace zk::masks {

MaskServices::~MaskServices() = default;

std::optional<QString> readFieldValueFrom(zk::db::Connection &connection, const QString &table, const QString &field,
                                          const QString &keyField, const QString &key)
{
    // Names cannot be bound as parameters, so the dialect quotes them, while the key travels
    // separately for the placeholder.
    const zk::db::Dialect &d = connection.dialect();
    const zk::db::Result r = connection.exec(QStringLiteral("SELECT ") + d.quoteName(field) + QStringLiteral(" FROM ")
                                                 + d.quoteName(table) + QStringLiteral(" WHERE ") + d.quoteName(keyField)
                                                 + QStringLiteral(" = ?"),
                                             {key});
    // A failed query and a missing record look alike to the caller. A record whose field is NULL
    // still gives a value, the empty string.
    if (!r || r.rows.isEmpty())
        return std::nullopt;
    return r.value().toString();
}

bool MaskServices::openUrl(const QString &address)
{
    return zk::shell::openAddress(address).ok();
}

} // namespace zk::masks
