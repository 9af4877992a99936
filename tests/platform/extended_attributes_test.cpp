#include "exif/platform/extended_attributes.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "exif/platform/exceptions.h"
#include "support/test_support.h"

namespace lumivo {
namespace {

using test::TScratchDir;
using TAttributes = std::vector<TExtendedAttribute>;

// The user namespace only, sorted: a system with security labels adds its own to every file.
TAttributes UserAttributes(TAttributes attributes) {
    std::erase_if(attributes, [](const auto& a) { return !a.Name.starts_with("user."); });
    std::ranges::sort(attributes, {}, &TExtendedAttribute::Name);
    return attributes;
}

// Answers false when the file system keeps no user attributes.
bool Give(const std::string& path, const TAttributes& attributes) {
    for (const auto& a : attributes) {
        if (::setxattr(path.c_str(), a.Name.c_str(), a.Value.data(), a.Value.size(), 0) != 0) {
            EXPECT_EQ(errno, ENOTSUP) << a.Name;
            return false;
        }
    }
    return true;
}

std::string NewFile(const TScratchDir& dir, const std::string& name) {
    std::string path = dir / name;
    test::WriteFile(path, test::BytesOf("content"));
    return path;
}

const TAttributes Sample = {
    {"user.binary", std::string("\0\xFF\0", 3)},
    {"user.empty", ""},
    {"user.large", std::string(3000, 'x')},
    {"user.lumivo", "kept"},
};

TEST(ExtendedAttributes, ReadGivesNamesAndBytesAsSet) {
    TScratchDir dir;
    std::string path = NewFile(dir, "a.jpg");
    TFileStream plain(path, fmOpenRead);
    EXPECT_EQ(UserAttributes(ReadExtendedAttributes(plain)), TAttributes{});
    if (!Give(path, Sample)) GTEST_SKIP() << "no user attributes on this file system";
    TFileStream file(path, fmOpenRead);
    EXPECT_EQ(UserAttributes(ReadExtendedAttributes(file)), Sample);
}

TEST(ExtendedAttributes, CopyLeavesTheTargetWithExactlyTheSourcesAttributes) {
    TScratchDir dir;
    std::string source = NewFile(dir, "source.jpg");
    std::string target = NewFile(dir, "target.jpg");
    // One the target lacks, one with another value, one only the target has.
    if (!Give(source, Sample) || !Give(target, {{"user.lumivo", "old value"}, {"user.stale", "gone"}})) {
        GTEST_SKIP() << "no user attributes on this file system";
    }
    TFileStream from(source, fmOpenRead);
    TFileStream to(target, fmOpenReadWrite);
    EXPECT_TRUE(CopyExtendedAttributes(from, to));
    EXPECT_EQ(UserAttributes(ReadExtendedAttributes(to)), Sample);
    EXPECT_EQ(UserAttributes(ReadExtendedAttributes(from)), Sample);
}

TEST(ExtendedAttributes, ATargetThatRefusesAnAttributeIsNoCopy) {
    TScratchDir dir;
    std::string source = NewFile(dir, "source.jpg");
    if (!Give(source, {{"user.lumivo", "kept"}})) GTEST_SKIP() << "no user attributes on this file system";
    // User attributes belong to regular files and folders only, whoever asks.
    std::string fifo = dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    TFileStream from(source, fmOpenRead);
    // Not openable by name, which takes regular files only.
    int handle = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(handle, 0);
    TFileStream to(handle, fifo);
    EXPECT_FALSE(CopyExtendedAttributes(from, to));
}

}  // namespace
}  // namespace lumivo
