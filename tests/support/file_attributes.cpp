/*
 * Helpers for tests of saving files with extended attributes and ownership. They read and set an
 * extended attribute, build ACL attribute bytes, and run an action in a forked child under another
 * user and group. The child's error text comes back to the parent through a pipe.
 */
#include "support/file_attributes.h"

#include <grp.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>

namespace lumivo::test {

std::optional<std::string> Attribute(const std::filesystem::path& path, const char* name) {
    // A call with a null buffer returns only the size; the second call fetches the value, and the
    // resize keeps just the bytes actually returned.
    ssize_t size = ::getxattr(path.c_str(), name, nullptr, 0);
    if (size < 0) return std::nullopt;
    std::string value(static_cast<size_t>(size), '\0');
    size = ::getxattr(path.c_str(), name, value.data(), value.size());
    if (size < 0) return std::nullopt;
    value.resize(static_cast<size_t>(size));
    return value;
}

// Builds little-endian bytes: a 4-byte header value of 2, then for each entry a 2-byte tag, 2-byte
// permissions and a 4-byte id, so each entry adds 8 bytes.
std::string Acl(std::initializer_list<std::array<uint32_t, 3>> entries) {
    std::string bytes;
    auto put = [&](uint32_t value, int size) {
        for (int i = 0; i < size; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    put(2, 4);
    for (const auto& [tag, permissions, id] : entries) {
        put(tag, 2);
        put(permissions, 2);
        put(id, 4);
    }
    return bytes;
}

bool SetAttribute(const std::filesystem::path& path, const char* name, const std::string& value) {
    return ::setxattr(path.c_str(), name, value.data(), value.size(), 0) == 0;
}

std::string RunAs(uid_t uid, gid_t gid, const std::function<void()>& action) {
    int pipe[2];
    if (::pipe(pipe) != 0) return "pipe: " + std::string(std::strerror(errno));
    pid_t child = ::fork();
    if (child < 0) return "fork: " + std::string(std::strerror(errno));
    if (child == 0) {
        ::close(pipe[0]);
        std::string error;
        // Supplementary groups and the group are dropped before the user, because once the user
        // changes the process may lose the right to change groups.
        if (::setgroups(0, nullptr) != 0 || ::setresgid(gid, gid, gid) != 0 ||
            ::setresuid(uid, uid, uid) != 0) {
            error = "cannot become the saver";
        } else {
            try {
                action();
            } catch (const std::exception& e) {
                error = std::string("raised: ") + e.what();
            }
        }
        // The parent reads this text until end of file, and an empty text means success.
        [[maybe_unused]] ssize_t written = ::write(pipe[1], error.data(), error.size());
        // No destructors and no exit handlers: the scratch folder belongs to the parent.
        ::_exit(error.empty() ? 0 : 1);
    }
    ::close(pipe[1]);
    std::string error;
    char buffer[256];
    // The parent's write end is closed first, so read returns 0 once the child exits.
    for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;)
        error.append(buffer, static_cast<size_t>(n));
    ::close(pipe[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Even with no message, an abnormal exit, such as death by a signal, is reported as a failure.
    if (error.empty() && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) error = "the child died";
    return error;
}

}  // namespace lumivo::test
