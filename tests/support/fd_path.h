#pragma once

#include <climits>
#include <cstdio>
#include <string>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace testing_support
{

/// The path of an open descriptor's file, as the system has it ("" when it cannot tell).
inline std::string PathOfDescriptor(int fd)
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char path[PATH_MAX];
    const ssize_t n = ::readlink(link, path, sizeof path - 1);
    return n > 0 ? std::string(path, size_t(n)) : std::string();
}

/// A path that may not exist yet, relative to `dirfd` as the *at functions take it, with its
/// folder resolved and its last part as given.
inline std::string PathAt(int dirfd, const char *name)
{
    std::string path = name ? name : "";
    if (path.empty())
        return path;
    if (path[0] != '/') {
        std::string base;
        if (dirfd == AT_FDCWD) {
            char cwd[PATH_MAX];
            if (::getcwd(cwd, sizeof cwd))
                base = cwd;
        } else {
            base = PathOfDescriptor(dirfd);
        }
        path = base + "/" + path;
    }
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    const size_t slash = path.rfind('/');
    const std::string parent = slash == 0 ? "/" : path.substr(0, slash);
    char resolved[PATH_MAX];
    if (!::realpath(parent.c_str(), resolved))
        return path;
    const std::string base = resolved;
    return (base == "/" ? base : base + "/") + path.substr(slash + 1);
}

} // namespace testing_support
