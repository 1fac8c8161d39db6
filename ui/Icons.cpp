/*
 * Maps resource names to embedded pictures, two names sharing one set, and registers both sizes so
 * Qt can choose the one that suits.
 */
#include "ui/Icons.h"

namespace zarn::ui {

QIcon LoadIcon(const std::string& name)
{
    QString base;
    if (name == "AppIcon" || name == "4500")
        base = QStringLiteral(":/icons/zarn");
    else if (name == "10000")
        base = QStringLiteral(":/icons/strokes");
    else
        return {};
    QIcon icon;
    icon.addFile(base + QStringLiteral("-32.png"), QSize(32, 32));
    icon.addFile(base + QStringLiteral("-128.png"), QSize(128, 128));
    return icon;
}

} // namespace zarn::ui
