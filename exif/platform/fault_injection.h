// File operations that a test build can make fail on purpose, to show that a save survives a
// failure at every step. Elsewhere the checks compile to nothing.
#pragma once

#include <cstdint>

namespace lumivo {

enum class TFileOp : uint8_t { Open, Read, Write, Sync, Truncate, Rename, Chown, Chmod, Xattr, Allocate };

// The name a failure reports, as "write" or "rename".
const char* FileOpName(TFileOp op);

#ifdef LUMIVO_FAULT_INJECTION
// Besides, the environment variable LUMIVO_KILL_AT_FILE_OP=N kills the process (SIGKILL) at its
// Nth checked operation, so that a test can stop a run at each of its steps.

// From now on the nth checked operation (counting from 1) fails with the error, once; 0 disarms.
// The counter is process-wide: arm it only where one thread works on files.
void ArmFileFault(uint64_t nth, int error);
// Whether the armed failure has happened, and at which kind of operation.
bool FileFaultFired();
TFileOp FiredFileOp();
// True, with errno set, when this operation is the one to fail.
bool InjectFileFault(TFileOp op);
inline bool FileFault(TFileOp op) {
    return InjectFileFault(op);
}
#else
inline bool FileFault(TFileOp) {
    return false;
}
#endif

}  // namespace lumivo
