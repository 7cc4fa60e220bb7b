#pragma once
#include <QString>

namespace zk::text {

// The text with every occurrence of `secret` as a whole token replaced by
// "********": an occurrence counts only where no letter, digit or "_" touches it
// on either side, so the password "lic" hides in "password=lic" but leaves
// "public" as it is. An empty secret changes nothing.
QString maskSecret(const QString &text, const QString &secret);

} // namespace zk::text
