// Files as the system keeps them beyond their bytes: extended attributes, POSIX ACLs, and work done
// as another user.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>

namespace lumivo::test {

// The attribute's bytes, or nullopt when the file has none of that name.
std::optional<std::string> Attribute(const std::filesystem::path& path, const char* name);
bool SetAttribute(const std::filesystem::path& path, const char* name, const std::string& value);

namespace acl {
// The tags of ACL entries, and the id of the entries that name nobody.
constexpr uint32_t UserObj = 0x01, User = 0x02, GroupObj = 0x04, Mask = 0x10, Other = 0x20;
constexpr uint32_t NoId = 0xFFFFFFFF;
}  // namespace acl

// A POSIX ACL as the kernel keeps it in system.posix_acl_*: a version, then tag, permissions and id
// of each entry, little-endian.
std::string Acl(std::initializer_list<std::array<uint32_t, 3>> entries);

// Runs the action in a child process that gave up root for the given user and group, as someone
// who works on a file that is not their own. Answers the child's error, empty when it succeeded.
std::string RunAs(uid_t uid, gid_t gid, const std::function<void()>& action);

}  // namespace lumivo::test
