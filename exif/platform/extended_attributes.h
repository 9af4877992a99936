// Extended attributes of open files: user data, POSIX ACLs (system.posix_acl_*) and security
// labels, as name and bytes.
#pragma once

#include <string>
#include <vector>

#include "exif/platform/file_stream.h"

namespace lumivo {

struct TExtendedAttribute {
    std::string Name;
    std::string Value;  // bytes; may hold zeros

    bool operator==(const TExtendedAttribute&) const = default;
};

// The file's attributes in the order the system lists them; none on a file system without them.
// Raises EInOutError when they cannot be read.
std::vector<TExtendedAttribute> ReadExtendedAttributes(const TFileStream& file);

// Gives the target the source's attributes: sets every one and removes those the source lacks
// (such as an ACL inherited from the target's folder), except security labels the system's policy
// gave the target itself. Answers false, with the target only partly done, when the target refuses
// to take or to drop one; raises EInOutError naming the file when the source's cannot be read.
bool CopyExtendedAttributes(const TFileStream& source, TFileStream& target);

}  // namespace lumivo
