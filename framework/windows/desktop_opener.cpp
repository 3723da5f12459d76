#include "framework/windows/desktop_opener.h"

#include <QFileInfo>
#include <QProcess>

namespace framework
{

XdgDesktopOpener::XdgDesktopOpener(QString program) : program_(std::move(program)) {}

bool XdgDesktopOpener::Open(const QString &path)
{
    if (path.isEmpty() || !QFileInfo::exists(path))
        return false;
    return QProcess::startDetached(program_, {QFileInfo(path).absoluteFilePath()});
}

} // namespace framework
