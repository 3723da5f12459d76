#include "support/power_loss_disk.h"
#include "support/fd_path.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace
{

/// A file or folder as the disk holds it: a file's content as its last sync found it, a folder's
/// entries as its last sync found them.
struct Node {
    bool folder = false;
    std::shared_ptr<const std::string> content = std::make_shared<const std::string>();
    std::map<std::string, std::shared_ptr<Node>> entries;
};
using NodePtr = std::shared_ptr<Node>;

/// What the disk shows after the loss.
struct Image {
    bool folder = false;
    std::shared_ptr<const std::string> content;
    std::map<std::string, Image> entries;
};

std::atomic<bool> active{false};
std::atomic<int> calls{0};
std::atomic<int> loseAt{0};
std::atomic<bool> lost{false};
std::mutex stateMutex;
std::string root; // canonical, without its final "/"
NodePtr rootNode;
// The nodes of the files and folders that still have a name, by device and inode: an inode
// number that a removed file gave back is a new file's.
std::map<std::pair<dev_t, ino_t>, NodePtr> live;
Image frozen;

template <typename F> F next(const char *name)
{
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

bool underRoot(const std::string &path)
{
    return !root.empty() && (path == root || path.compare(0, root.size() + 1, root + "/") == 0);
}

std::string pathOf(int dirfd, const char *name)
{
    return testing_support::PathAt(dirfd, name);
}

std::string readAll(int fd)
{
    std::string bytes;
    char block[1 << 16];
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(fd, block, sizeof block, at);
        if (n <= 0)
            return bytes;
        bytes.append(block, size_t(n));
        at += n;
    }
}

/// The content of a file as it is now, read through a descriptor of its own (the program's may
/// be open for writing only).
std::shared_ptr<const std::string> contentOf(const std::string &path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::make_shared<const std::string>();
    auto content = std::make_shared<const std::string>(readAll(fd));
    ::close(fd);
    return content;
}

NodePtr nodeOf(const struct stat &info)
{
    NodePtr &node = live[{info.st_dev, info.st_ino}];
    if (!node) {
        node = std::make_shared<Node>();
        node->folder = S_ISDIR(info.st_mode);
    }
    return node;
}

/// The entries of a folder as they are now.
std::map<std::string, NodePtr> entriesOf(const std::string &folder)
{
    std::map<std::string, NodePtr> entries;
    DIR *dir = ::opendir(folder.c_str());
    if (!dir)
        return entries;
    while (const dirent *e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat info {
        };
        if (::lstat((folder + "/" + name).c_str(), &info) == 0)
            entries[name] = nodeOf(info);
    }
    ::closedir(dir);
    return entries;
}

/// Takes the whole tree as it is now for what the disk holds.
void takeAsSynced(const std::string &path, const NodePtr &node)
{
    if (!node->folder) {
        node->content = contentOf(path);
        return;
    }
    node->entries = entriesOf(path);
    for (const auto &[name, child] : node->entries)
        takeAsSynced(path + "/" + name, child);
}

Image imageOf(const Node &node, int depth = 0)
{
    Image image;
    image.folder = node.folder;
    image.content = node.content;
    if (depth < 64)
        for (const auto &[name, child] : node.entries)
            image.entries[name] = imageOf(*child, depth + 1);
    return image;
}

/// The power goes: what the disk holds is fixed.
void loseLocked()
{
    if (lost)
        return;
    frozen = rootNode ? imageOf(*rootNode) : Image{};
    lost = true;
}

/// Counts a write or sync on `fd` when it is under the folder; the power goes at the call it was
/// told to, before the call. True when the file still has a name under the folder.
bool count(int fd)
{
    if (!active.load(std::memory_order_acquire))
        return false;
    std::string path = testing_support::PathOfDescriptor(fd);
    const std::string deleted = " (deleted)";
    const bool named = !(path.size() > deleted.size() &&
                         path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0);
    if (!named)
        path.resize(path.size() - deleted.size());
    std::lock_guard lock(stateMutex);
    if (!underRoot(path))
        return false;
    const int n = ++calls;
    if (n == loseAt)
        loseLocked();
    return named;
}

void written(int fd)
{
    (void)count(fd);
}

/// A sync reached the disk: the file's content, or the folder's entries, as they are now. A file
/// without a name any more is nobody's to find after the loss.
void synced(int fd)
{
    struct stat info {
    };
    if (::fstat(fd, &info) != 0)
        return;
    std::lock_guard lock(stateMutex);
    if (lost || !active)
        return;
    const NodePtr node = nodeOf(info);
    if (node->folder) {
        node->entries = entriesOf(testing_support::PathOfDescriptor(fd));
    } else {
        char link[64];
        std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        node->content = contentOf(link);
    }
}

/// Before a name goes: the inode it named, when the name was its last.
std::optional<std::pair<dev_t, ino_t>> lastName(const std::string &path)
{
    if (!active.load(std::memory_order_acquire))
        return std::nullopt;
    {
        std::lock_guard lock(stateMutex);
        if (!underRoot(path))
            return std::nullopt;
    }
    struct stat info {
    };
    if (::lstat(path.c_str(), &info) != 0 || (!S_ISDIR(info.st_mode) && info.st_nlink > 1))
        return std::nullopt;
    return std::make_pair(info.st_dev, info.st_ino);
}

/// Before a rename: the inode that the new name named, when the rename takes its last name.
std::optional<std::pair<dev_t, ino_t>> replaced(const std::string &from, const std::string &to)
{
    const auto inode = lastName(to);
    struct stat info {
    };
    if (inode && ::lstat(from.c_str(), &info) == 0 &&
        std::make_pair(info.st_dev, info.st_ino) == *inode)
        return std::nullopt; // a rename onto itself
    return inode;
}

/// After a name went: its inode, gone, is no file's any more.
void forget(const std::optional<std::pair<dev_t, ino_t>> &inode, int rc)
{
    if (rc != 0 || !inode)
        return;
    std::lock_guard lock(stateMutex);
    live.erase(*inode);
}

void writeImage(const std::string &path, const Image &image)
{
    for (const auto &[name, entry] : image.entries) {
        const std::string child = path + "/" + name;
        if (entry.folder) {
            ::mkdir(child.c_str(), 0777);
            writeImage(child, entry);
            continue;
        }
        const int fd = ::open(child.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0)
            continue;
        static const auto realWrite = next<ssize_t (*)(int, const void *, size_t)>("write");
        const std::string &bytes = entry.content ? *entry.content : std::string();
        for (size_t at = 0; at < bytes.size();) {
            const ssize_t n = realWrite(fd, bytes.data() + at, bytes.size() - at);
            if (n <= 0)
                break;
            at += size_t(n);
        }
        ::close(fd);
    }
}

} // namespace

namespace testing_support
{

PowerLossDisk::PowerLossDisk(const QString &path)
{
    QString canonical = QFileInfo(path).canonicalFilePath();
    if (canonical.isEmpty())
        canonical = QDir::cleanPath(path);
    std::lock_guard lock(stateMutex);
    root = QFile::encodeName(canonical).toStdString();
    live.clear();
    struct stat info {
    };
    rootNode = ::stat(root.c_str(), &info) == 0 ? nodeOf(info) : std::make_shared<Node>();
    rootNode->folder = true;
    takeAsSynced(root, rootNode);
    frozen = Image{};
    calls = 0;
    loseAt = 0;
    lost = false;
    active.store(true, std::memory_order_release);
}

PowerLossDisk::~PowerLossDisk()
{
    active = false;
    std::lock_guard lock(stateMutex);
    root.clear();
    rootNode.reset();
    live.clear();
    frozen = Image{};
}

void PowerLossDisk::LoseAt(int n)
{
    std::lock_guard lock(stateMutex);
    calls = 0;
    loseAt = n;
}

void PowerLossDisk::LoseNow()
{
    std::lock_guard lock(stateMutex);
    loseLocked();
}

bool PowerLossDisk::Lost() const
{
    return lost;
}

int PowerLossDisk::Calls() const
{
    return calls;
}

void PowerLossDisk::Restore()
{
    std::string folder;
    Image image;
    {
        std::lock_guard lock(stateMutex);
        loseLocked();
        active = false;
        folder = root;
        image = frozen;
    }
    std::error_code ignored;
    for (const auto &entry : std::filesystem::directory_iterator(folder, ignored))
        std::filesystem::remove_all(entry.path(), ignored);
    writeImage(folder, image);
}

} // namespace testing_support

extern "C" {

ssize_t write(int fd, const void *buffer, size_t n)
{
    static const auto real = next<ssize_t (*)(int, const void *, size_t)>("write");
    written(fd);
    return real(fd, buffer, n);
}

ssize_t pwrite(int fd, const void *buffer, size_t n, off_t offset)
{
    static const auto real = next<ssize_t (*)(int, const void *, size_t, off_t)>("pwrite");
    written(fd);
    return real(fd, buffer, n, offset);
}

ssize_t pwrite64(int fd, const void *buffer, size_t n, off64_t offset)
{
    static const auto real = next<ssize_t (*)(int, const void *, size_t, off64_t)>("pwrite64");
    written(fd);
    return real(fd, buffer, n, offset);
}

ssize_t writev(int fd, const struct iovec *parts, int count)
{
    static const auto real = next<ssize_t (*)(int, const struct iovec *, int)>("writev");
    written(fd);
    return real(fd, parts, count);
}

ssize_t pwritev(int fd, const struct iovec *parts, int count, off_t offset)
{
    static const auto real = next<ssize_t (*)(int, const struct iovec *, int, off_t)>("pwritev");
    written(fd);
    return real(fd, parts, count, offset);
}

ssize_t copy_file_range(int in, off64_t *inOffset, int out, off64_t *outOffset, size_t n,
                        unsigned int flags)
{
    static const auto real =
        next<ssize_t (*)(int, off64_t *, int, off64_t *, size_t, unsigned int)>("copy_file_range");
    written(out);
    return real(in, inOffset, out, outOffset, n, flags);
}

int ftruncate(int fd, off_t length)
{
    static const auto real = next<int (*)(int, off_t)>("ftruncate");
    written(fd);
    return real(fd, length);
}

int ftruncate64(int fd, off64_t length)
{
    return ftruncate(fd, off_t(length));
}

int fsync(int fd)
{
    static const auto real = next<int (*)(int)>("fsync");
    const bool named = count(fd);
    const int rc = real(fd);
    if (rc == 0 && named)
        synced(fd);
    return rc;
}

int fdatasync(int fd)
{
    static const auto real = next<int (*)(int)>("fdatasync");
    const bool named = count(fd);
    const int rc = real(fd);
    if (rc == 0 && named)
        synced(fd);
    return rc;
}

int unlink(const char *path)
{
    static const auto real = next<int (*)(const char *)>("unlink");
    const auto inode = lastName(pathOf(AT_FDCWD, path));
    const int rc = real(path);
    forget(inode, rc);
    return rc;
}

int unlinkat(int dirfd, const char *path, int flags)
{
    static const auto real = next<int (*)(int, const char *, int)>("unlinkat");
    const auto inode = lastName(pathOf(dirfd, path));
    const int rc = real(dirfd, path, flags);
    forget(inode, rc);
    return rc;
}

int rmdir(const char *path)
{
    static const auto real = next<int (*)(const char *)>("rmdir");
    const auto inode = lastName(pathOf(AT_FDCWD, path));
    const int rc = real(path);
    forget(inode, rc);
    return rc;
}

int rename(const char *from, const char *to)
{
    static const auto real = next<int (*)(const char *, const char *)>("rename");
    const auto inode = replaced(pathOf(AT_FDCWD, from), pathOf(AT_FDCWD, to));
    const int rc = real(from, to);
    forget(inode, rc);
    return rc;
}

int renameat(int fromDir, const char *from, int toDir, const char *to)
{
    static const auto real = next<int (*)(int, const char *, int, const char *)>("renameat");
    const auto inode = replaced(pathOf(fromDir, from), pathOf(toDir, to));
    const int rc = real(fromDir, from, toDir, to);
    forget(inode, rc);
    return rc;
}

int renameat2(int fromDir, const char *from, int toDir, const char *to, unsigned int flags)
{
    static const auto real =
        next<int (*)(int, const char *, int, const char *, unsigned int)>("renameat2");
    const auto inode = replaced(pathOf(fromDir, from), pathOf(toDir, to));
    const int rc = real(fromDir, from, toDir, to, flags);
    forget(inode, rc);
    return rc;
}
}
