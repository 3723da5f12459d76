#pragma once

// Opening a file with the program the desktop associates with it.

#include "framework/services.h"

#include <QString>

namespace framework
{

/// The desktop's opener: starts `xdg-open` on the file, detached, without waiting for it. A
/// file that does not exist is not handed over (the result is false).
class XdgDesktopOpener final : public DesktopOpener
{
public:
    explicit XdgDesktopOpener(QString program = QStringLiteral("xdg-open"));
    bool Open(const QString &path) override;

private:
    QString program_;
};

} // namespace framework
