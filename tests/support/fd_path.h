#pragma once

#include <climits>
#include <cstdio>
#include <string>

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

} // namespace testing_support
