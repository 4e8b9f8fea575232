#include "app/common/AppIcon.h"

#include <QString>

// The resources live in a static library: register them before the first use.
static void registerResources()
{
    Q_INIT_RESOURCE(resources);
}

namespace corvane {

QIcon appIcon()
{
    static const bool registered = (registerResources(), true);
    Q_UNUSED(registered);
    return QIcon(QStringLiteral(":/icons/corvane.svg"));
}

} // namespace corvane
