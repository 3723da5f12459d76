#pragma once

// A disk that loses its power, in the test's own process, in the manner of SQLite's crash tests:
// what the disk holds after the loss is what was synced before it. While a PowerLossDisk lives,
// a file under its folder keeps the content that its last sync (fsync, fdatasync) found, and a
// folder keeps the entries that its own last sync found (a new file's name, a rename, a removal
// last only once the folder is synced); what the folder held when the disk was made counts as
// synced. Writes are not held back: the program reads what it wrote, as from a disk's cache.
// The writes and syncs under the folder are counted, and the power goes at the N-th, before it
// reaches the disk; the program goes on, as on a machine whose disk has stopped taking anything.
// Restore then puts the folder as the disk would show it at the next start.
//
// Like the failing disk (failing_disk.cpp) it stands in front of the C library's functions,
// linked into the test program; a program links one such disk only.

#include <QString>

namespace testing_support
{

class PowerLossDisk
{
public:
    /// What `folder` holds now counts as on the disk.
    explicit PowerLossDisk(const QString &folder);
    ~PowerLossDisk();
    PowerLossDisk(const PowerLossDisk &) = delete;
    PowerLossDisk &operator=(const PowerLossDisk &) = delete;

    /// Counts the writes and syncs again from zero; the power goes at the `n`-th from now (0: it
    /// does not go, the calls are only counted).
    void LoseAt(int n);
    /// The power goes now.
    void LoseNow();
    /// True once the power went.
    bool Lost() const;
    /// The writes and syncs counted since LoseAt (or since the disk was made).
    int Calls() const;
    /// Once the program has let go of every file under the folder: the power goes (when it has
    /// not yet) and the folder is put as the disk holds it, every file as its last sync left it
    /// (a file never synced is empty) and every folder with the entries of its last sync.
    void Restore();
};

} // namespace testing_support
