/*
 * Wraps folder listing, short file reads and existence checks in calls that return false on
 * failure; the output is cleared first, so old content does not survive a failed call.
 */
#include "cardreader/bus/sysfs.h"

#include <algorithm>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrum::bus {

bool listFolder(const std::string& path, std::vector<std::string>& names)
{
    names.clear();
    DIR* dir = ::opendir(path.c_str());
    if (dir == nullptr)
        return false;
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        names.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return ::strverscmp(a.c_str(), b.c_str()) < 0; });
    return true;
}

bool readTextFile(const std::string& path, std::string& text)
{
    text.clear();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char buffer[4096];
    // Reads once only: longer text is cut at 4096 bytes, and a trailing newline stays in.
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    if (n < 0)
        return false;
    text.assign(buffer, static_cast<std::size_t>(n));
    return true;
}

bool pathExists(const std::string& path)
{
    struct stat st {};
    // stat() follows links, so a link whose target is gone counts as missing.
    return ::stat(path.c_str(), &st) == 0;
}

} // namespace kestrum::bus
