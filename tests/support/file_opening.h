#pragma once

// Another process's work at the worst moment of a reading: while a FileOpening lives, the first
// opening of the file `path` in the test's process that follows an opening of the file `after`
// runs `before` first, then opens whatever is there by then. Stands in front of the C library's open functions, linked into the test
// program as the full disk is (full_disk.h).

#include <QString>

#include <functional>

namespace testing_support
{

class FileOpening
{
public:
    FileOpening(const QString &path, const QString &after, std::function<void()> before);
    ~FileOpening();
    FileOpening(const FileOpening &) = delete;
    FileOpening &operator=(const FileOpening &) = delete;

    /// True once `before` has run.
    bool Ran() const;
};

} // namespace testing_support
