/*
 * Names each file operation for failure messages and, in a fault-injection build, keeps the
 * process-wide counters behind injected failures. ArmFileFault sets the target, each checked
 * operation calls InjectFileFault, and FileFaultFired and FiredFileOp report what happened.
 */
#include "exif/platform/fault_injection.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>

namespace lumivo {

const char* FileOpName(TFileOp op) {
    switch (op) {
        case TFileOp::Open:
            return "open";
        case TFileOp::Read:
            return "read";
        case TFileOp::Write:
            return "write";
        case TFileOp::Sync:
            return "sync";
        case TFileOp::Truncate:
            return "truncate";
        case TFileOp::Rename:
            return "rename";
        case TFileOp::Chown:
            return "change of owner";
        case TFileOp::Chmod:
            return "change of permissions";
        case TFileOp::Xattr:
            return "extended attributes";
        case TFileOp::Allocate:
        default:
            return "allocation";
    }
}

#ifdef LUMIVO_FAULT_INJECTION

namespace {

std::atomic<uint64_t> Target{0};
std::atomic<uint64_t> Count{0};
std::atomic<int> Error{0};
std::atomic<bool> Fired{false};
std::atomic<TFileOp> FiredOp{TFileOp::Open};
std::atomic<uint64_t> Operations{0};

uint64_t KillAt() {
    // The variable is read once, on the first call. A missing or non-numeric value gives 0, which
    // turns the kill off.
    static const uint64_t at = [] {
        const char* value = std::getenv("LUMIVO_KILL_AT_FILE_OP");
        return value != nullptr ? std::strtoull(value, nullptr, 10) : 0;
    }();
    return at;
}

}  // namespace

void ArmFileFault(uint64_t nth, int error) {
    Target = 0;
    Count = 0;
    Fired = false;
    Error = error;
    Target = nth;
}

bool FileFaultFired() {
    return Fired;
}

TFileOp FiredFileOp() {
    return FiredOp;
}

bool InjectFileFault(TFileOp op) {
    // Counts every check whether armed or not, and is never reset: at 3, the third check in the
    // process raises SIGKILL.
    if (uint64_t at = KillAt(); at != 0 && ++Operations == at) ::raise(SIGKILL);
    if (Target == 0) return false;
    // Armed with 2, the first check makes Count 1 and passes. The second makes it 2, disarms and
    // fails.
    if (++Count != Target) return false;
    Target = 0;
    FiredOp = op;
    Fired = true;
    errno = Error;
    return true;
}

#endif

}  // namespace lumivo
