#include "exif/platform/extended_attributes.h"

#include <sys/xattr.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <string_view>

#include "exif/platform/exceptions.h"
#include "exif/platform/fault_injection.h"
#include "exif/platform/format.h"

namespace lumivo {

namespace {

// The kernel's own ceiling for a list of names and for one value.
constexpr size_t AttributeLimit = 64 * 1024;
// Another process may keep changing an attribute; a size that never settles is given up on.
constexpr int FetchAttempts = 8;

using TFetch = std::function<ssize_t(char* buffer, size_t size)>;

// Asks for the size, then for the bytes, and asks again when they outgrew that size in between.
// Answers 0 or the errno of the failure.
int Fetch(const TFetch& call, std::string& bytes) {
    for (int attempt = 0; attempt < FetchAttempts; ++attempt) {
        ssize_t size = call(nullptr, 0);
        if (size < 0) return errno;
        if (static_cast<size_t>(size) > AttributeLimit) return E2BIG;
        bytes.assign(static_cast<size_t>(size), '\0');
        if (size == 0) return 0;
        ssize_t got = call(bytes.data(), bytes.size());
        if (got >= 0) {
            bytes.resize(std::min(static_cast<size_t>(got), bytes.size()));
            return 0;
        }
        if (errno != ERANGE) return errno;
    }
    return ERANGE;
}

[[noreturn]] void Raise(const TFileStream& file, const std::string& what, int error) {
    throw EInOutError(Format("%s: %s: %s", {file.FileName(), what, std::strerror(error)}), error);
}

std::vector<std::string> AttributeNames(const TFileStream& file) {
    std::string list;
    int error = Fetch(
        [&](char* buffer, size_t size) {
            return FileFault(TFileOp::Xattr) ? -1 : ::flistxattr(file.Handle(), buffer, size);
        },
        list);
    // A file system without extended attributes has nothing to copy.
    if (error == ENOTSUP) return {};
    if (error != 0) Raise(file, "extended attributes cannot be listed", error);
    std::vector<std::string> names;
    for (size_t start = 0; start < list.size();) {
        size_t end = std::min(list.find('\0', start), list.size());
        if (end > start) names.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

bool IsSecurityName(std::string_view name) {
    return name.starts_with("security.");
}

}  // namespace

std::vector<TExtendedAttribute> ReadExtendedAttributes(const TFileStream& file) {
    std::vector<TExtendedAttribute> attributes;
    for (std::string& name : AttributeNames(file)) {
        std::string value;
        int error = Fetch(
            [&](char* buffer, size_t size) {
                return FileFault(TFileOp::Xattr) ? -1
                                                 : ::fgetxattr(file.Handle(), name.c_str(), buffer, size);
            },
            value);
        // Removed since the list was read.
        if (error == ENODATA) continue;
        if (error != 0) Raise(file, Format("extended attribute %s cannot be read", {name}), error);
        attributes.push_back({std::move(name), std::move(value)});
    }
    return attributes;
}

bool CopyExtendedAttributes(const TFileStream& source, TFileStream& target) {
    std::vector<TExtendedAttribute> wanted = ReadExtendedAttributes(source);
    for (const std::string& name : AttributeNames(target)) {
        bool inSource = std::ranges::any_of(wanted, [&](const auto& a) { return a.Name == name; });
        // A label the policy gave the new file stays unless the source's own replaces it below.
        if (inSource || IsSecurityName(name)) continue;
        if ((FileFault(TFileOp::Xattr) || ::fremovexattr(target.Handle(), name.c_str()) != 0) &&
            errno != ENODATA)
            return false;
    }
    // A target that refuses one (a label the policy keeps to itself, an attribute its file system
    // has no room for) cannot be made a copy; whether to go without it is the caller's decision.
    for (const TExtendedAttribute& attribute : wanted) {
        if (FileFault(TFileOp::Xattr) ||
            ::fsetxattr(target.Handle(), attribute.Name.c_str(), attribute.Value.data(),
                        attribute.Value.size(), 0) != 0) {
            return false;
        }
    }
    return true;
}

}  // namespace lumivo
