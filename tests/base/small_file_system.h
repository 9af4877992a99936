// A small file system of its own, mounted for a test; nothing where mounting is not allowed.
#pragma once

#include <sys/mount.h>
#include <unistd.h>

#include <string>

#include "support/shell.h"
#include "support/test_support.h"

namespace lumivo::test {

class TSmallFileSystem {
public:
    enum class TKind {
        Tmpfs,
        // ext4 with 128-byte inodes, which have no room for birth times.
        Ext4WithoutBirthTimes,
    };

    explicit TSmallFileSystem(const std::string& size, TKind kind = TKind::Tmpfs) {
        if (::geteuid() != 0) return;
        if (kind == TKind::Tmpfs) {
            FMounted = ::mount("tmpfs", FDir.Path().c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
            return;
        }
        const std::string image = ShellQuote((FImage.Path() / "image").string());
        FMounted = RunCommand("truncate -s " + size + " " + image + " && mkfs.ext4 -q -F -I 128 " + image +
                              " && mount -o loop " + image + " " + ShellQuote(FDir.Path().string()))
                       .status == 0;
    }
    ~TSmallFileSystem() {
        if (FMounted) ::umount2(FDir.Path().c_str(), MNT_DETACH);
    }
    TSmallFileSystem(const TSmallFileSystem&) = delete;
    TSmallFileSystem& operator=(const TSmallFileSystem&) = delete;

    bool Mounted() const { return FMounted; }
    const TScratchDir& Dir() const { return FDir; }
    std::filesystem::path operator/(const std::string& name) const { return FDir / name; }

private:
    TScratchDir FImage;
    TScratchDir FDir;
    bool FMounted = false;
};

}  // namespace lumivo::test
