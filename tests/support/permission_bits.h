#pragma once

// Files and folders that cannot be read, even by the superuser the tests may run as.

#include <QFile>
#include <QString>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <utility>

namespace testing_support
{

/// While alive, the calling thread obeys the permission bits of files and folders: a superuser
/// thread gives up, in its effective set only, the capabilities that pass over them, and takes
/// them back at the end. Capabilities belong to each thread, so no other thread is touched.
class ObeyPermissionBits
{
public:
    ObeyPermissionBits()
    {
        if (geteuid() != 0) {
            active_ = true;
            return;
        }
        if (syscall(SYS_capget, &header_, saved_) != 0)
            return;
        __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        active_ = dropped_ = syscall(SYS_capset, &header_, lowered) == 0;
    }
    ~ObeyPermissionBits()
    {
        if (dropped_)
            syscall(SYS_capset, &header_, saved_);
    }
    ObeyPermissionBits(const ObeyPermissionBits &) = delete;
    ObeyPermissionBits &operator=(const ObeyPermissionBits &) = delete;

    /// False when the system refused to lower the capabilities: the bits are then passed over.
    bool Active() const { return active_; }

private:
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2] = {};
    bool active_ = false;
    bool dropped_ = false;
};

/// Takes every permission from `path` for its lifetime, then gives them back.
class Unreadable
{
public:
    explicit Unreadable(QString path) : path_(std::move(path)), before_(QFile::permissions(path_))
    {
        QFile::setPermissions(path_, QFileDevice::Permissions());
    }
    ~Unreadable() { QFile::setPermissions(path_, before_); }
    Unreadable(const Unreadable &) = delete;
    Unreadable &operator=(const Unreadable &) = delete;

private:
    QString path_;
    QFileDevice::Permissions before_;
};

} // namespace testing_support
