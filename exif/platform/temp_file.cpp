#include "exif/platform/temp_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "exif/platform/exceptions.h"
#include "exif/platform/format.h"

namespace lumivo {

std::string TemporaryDirectory() {
    const char* dir = std::getenv("TMPDIR");
    return dir != nullptr && *dir != '\0' ? dir : "/tmp";
}

TTempFile::TTempFile(const std::string& folder, std::string_view prefix) {
    std::string pattern = folder;
    if (pattern.empty() || pattern.back() != '/') pattern += '/';
    pattern += prefix;
    pattern += "XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int handle = ::mkostemp(name.data(), O_CLOEXEC);
    if (handle < 0) {
        int error = errno;
        throw EInOutError(Format("Temporäre Datei in \"%s\" kann nicht erstellt werden. %s",
                                 {folder, std::strerror(error)}),
                          error);
    }
    FPath.assign(name.data());
    FStream = std::make_unique<TFileStream>(handle, FPath);
}

void TTempFile::Close() {
    FStream.reset();
}

TTempFile::~TTempFile() {
    FStream.reset();
    if (!FKeep) ::unlink(FPath.c_str());
}

}  // namespace lumivo
