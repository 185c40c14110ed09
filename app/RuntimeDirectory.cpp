// The runtime directory fallback.
#include "RuntimeDirectory.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace tovalix {

namespace {

std::string UserName(uid_t uid) {
    if (const passwd* entry = getpwuid(uid); entry != nullptr && entry->pw_name != nullptr)
        return entry->pw_name;
    return std::to_string(uid);
}

}  // namespace

void EnsureRuntimeDirectory() {
    if (const char* set = std::getenv("XDG_RUNTIME_DIR"); set != nullptr && *set != '\0')
        return;
    const char* temp = std::getenv("TMPDIR");
    const uid_t uid = geteuid();
    std::string path = temp != nullptr && *temp != '\0' ? temp : "/tmp";
    path += "/runtime-" + UserName(uid);

    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return;
    // Checked and fixed through one descriptor that cannot follow a link, so what is checked is
    // what gets used.
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat status {};
    const bool ours = fstat(fd, &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == uid &&
                      ((status.st_mode & 07777) == 0700 || fchmod(fd, 0700) == 0);
    close(fd);
    if (ours)
        setenv("XDG_RUNTIME_DIR", path.c_str(), 1);
}

}  // namespace tovalix
