#include "masks/window/MaskServices.h"

#include "platform/shell/Desktop.h"

namespace zk::masks {

MaskServices::~MaskServices() = default;

bool MaskServices::openUrl(const QString &address)
{
    return zk::shell::openAddress(address).ok();
}

} // namespace zk::masks
