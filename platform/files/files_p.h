#pragma once

// What the file routines share to meet the system's errors.

#include <QByteArray>

namespace files::detail
{

/// The language's error for a write that failed with `error` (errno): 61 when the disk or the
/// user's quota is full, so that the user learns to free room, else `otherwise`.
int WriteErrorNumber(int error, int otherwise);

/// Writes every byte to `fd`, again after a partial write or an interruption. False with errno
/// set when a write fails.
bool WriteAll(int fd, QByteArrayView bytes);

/// Closes `fd`. False with errno set when the close reports a failed write (a network disk
/// reports some only then); an interruption counts as closed.
bool CloseFile(int fd);

} // namespace files::detail
