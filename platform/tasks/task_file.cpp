#include "platform/tasks/task_file.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace tasks
{
namespace
{

// Handles are never reused, so a stale handle cannot reach a file opened later.
struct HandleTable {
    std::mutex mutex;
    std::map<qint32, int> files;
    qint32 next = 1;
};

HandleTable &table()
{
    static HandleTable instance;
    return instance;
}

int fileOf(qint32 handle)
{
    auto &t = table();
    std::lock_guard lock(t.mutex);
    auto it = t.files.find(handle);
    return it == t.files.end() ? -1 : it->second;
}

qint32 failure(int error)
{
    return -(error ? error : EIO);
}

// The byte range first..last as a lock request; false for a range that names no byte.
bool rangeOf(qint64 first, qint64 last, short type, struct flock &request)
{
    if (first < 1 || last < first)
        return false;
    request = {};
    request.l_type = type;
    request.l_whence = SEEK_SET;
    request.l_start = static_cast<off_t>(first - 1);
    request.l_len = static_cast<off_t>(last - first + 1);
    request.l_pid = 0; // required by open-file-description locks
    return true;
}

} // namespace

qint32 Tache_Open(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    int fd;
    do
        fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return 0;
    auto &t = table();
    std::lock_guard lock(t.mutex);
    const qint32 handle = t.next++;
    t.files.emplace(handle, fd);
    return handle;
}

qint64 Tache_LOF(qint32 handle)
{
    const int fd = fileOf(handle);
    if (fd < 0)
        return failure(EBADF);
    struct stat info;
    if (::fstat(fd, &info) != 0)
        return failure(errno);
    return static_cast<qint64>(info.st_size);
}

qint32 Tache_Get(qint32 handle, qint64 position, QByteArray &buffer)
{
    const int fd = fileOf(handle);
    if (fd < 0)
        return failure(EBADF);
    if (position < 1)
        return failure(EINVAL);
    char *data = buffer.data();
    const qsizetype size = buffer.size();
    qsizetype done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, data + done, static_cast<size_t>(size - done),
                                  static_cast<off_t>(position - 1 + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return failure(errno);
        }
        if (n == 0)
            break;
        done += n;
    }
    std::fill(data + done, data + size, '\0');
    return 0;
}

qint32 Tache_Put(qint32 handle, qint64 position, QByteArrayView bytes)
{
    const int fd = fileOf(handle);
    if (fd < 0)
        return failure(EBADF);
    if (position < 1)
        return failure(EINVAL);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n =
            ::pwrite(fd, bytes.data() + done, static_cast<size_t>(bytes.size() - done),
                     static_cast<off_t>(position - 1 + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return failure(errno);
        }
        done += n;
    }
    return 0;
}

qint32 Tache_Lock(qint32 handle, qint64 first, qint64 last)
{
    const int fd = fileOf(handle);
    if (fd < 0)
        return failure(EBADF);
    struct flock request;
    if (!rangeOf(first, last, F_WRLCK, request))
        return failure(EINVAL);
    while (::fcntl(fd, F_OFD_SETLK, &request) != 0) {
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EACCES)
            return LockHeldByOther;
        return failure(errno);
    }
    return LockTaken;
}

qint32 Tache_Unlock(qint32 handle, qint64 first, qint64 last)
{
    const int fd = fileOf(handle);
    if (fd < 0)
        return failure(EBADF);
    struct flock request;
    if (!rangeOf(first, last, F_UNLCK, request))
        return failure(EINVAL);
    while (::fcntl(fd, F_OFD_SETLK, &request) != 0) {
        if (errno != EINTR)
            return failure(errno);
    }
    return 0;
}

qint32 Tache_Close(qint32 handle)
{
    int fd;
    {
        auto &t = table();
        std::lock_guard lock(t.mutex);
        auto it = t.files.find(handle);
        if (it == t.files.end())
            return failure(EBADF);
        fd = it->second;
        t.files.erase(it);
    }
    // close is not retried on EINTR: the descriptor is gone either way on Linux.
    return ::close(fd) == 0 ? 0 : failure(errno);
}

} // namespace tasks
