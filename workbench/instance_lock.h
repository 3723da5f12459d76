#pragma once

// One converter per user session: the first instance holds a lock on a file of the user's
// runtime folder for as long as it runs. The lock belongs to the open file, so the system
// releases it when the process ends, however it ends; a file left behind locks nothing.

#include <QString>

namespace workbench
{

/// The lock file: "migrel.lock" in $XDG_RUNTIME_DIR (read at every call), else in the system's
/// temporary folder under a name of the user's own.
QString FichierVerrouInstance();

/// The lock of the running instance.
class VerrouInstance
{
public:
    VerrouInstance() = default;
    ~VerrouInstance() { Libere(); }
    VerrouInstance(const VerrouInstance &) = delete;
    VerrouInstance &operator=(const VerrouInstance &) = delete;

    /// Takes the lock without waiting. False when another instance holds it (a lock file that
    /// cannot be made at all does not keep the converter from running: true).
    bool Prend();
    /// Gives the lock back; nothing when it is not held.
    void Libere();
    bool Tenu() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

} // namespace workbench
