#pragma once

#include <QDir>
#include <QString>
#include <QTemporaryDir>

namespace testing_support {

/// A folder of the test's own under the system's temporary folder, removed afterwards.
class TempFolder {
public:
    TempFolder() : dir_(QDir::tempPath() + QStringLiteral("/migrel-test-XXXXXX")) {}
    bool isValid() const { return dir_.isValid(); }
    /// The folder, ending with "/".
    QString path() const { return dir_.path() + QLatin1Char('/'); }
    QString file(const QString &name) const { return path() + name; }

private:
    QTemporaryDir dir_;
};

} // namespace testing_support
