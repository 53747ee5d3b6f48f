/*
 * Recognises the kernel's control and information file systems by the type number statfs or
 * fstatfs reports, looked up in one table. The mount-point test goes further for tmpfs and ramfs,
 * where the number alone does not settle the matter, and then consults the mount table. The tests
 * differ when the call fails: the mount-point test answers true, the other two false.
 */
#include "platform/mounts.h"

#include <linux/magic.h>
#include <sys/statfs.h>

#include <cstdio>
#include <cstring>

namespace tvx {

namespace {

constexpr unsigned long ConfigfsMagic = 0x62656570;
constexpr unsigned long FusectlMagic = 0x65735543;
constexpr unsigned long MqueueMagic = 0x19800202;

bool isPseudoType(unsigned long type) {
    static const unsigned long types[] = {
        PROC_SUPER_MAGIC, SYSFS_MAGIC,        DEVPTS_SUPER_MAGIC, CGROUP_SUPER_MAGIC,
        CGROUP2_SUPER_MAGIC, DEBUGFS_MAGIC,   SECURITYFS_MAGIC,   PSTOREFS_MAGIC,
        BPF_FS_MAGIC,     TRACEFS_MAGIC,      ConfigfsMagic,      FusectlMagic,
        MqueueMagic,      HUGETLBFS_MAGIC,    BINFMTFS_MAGIC,     AUTOFS_SUPER_MAGIC,
        EFIVARFS_MAGIC,   NSFS_MAGIC,         SELINUX_MAGIC,      SMACK_MAGIC,
    };
    for (unsigned long t : types)
        if (t == type) return true;
    return false;
}

// The mount point's name as /proc/self/mountinfo writes it (octal escapes).
std::string escapedMountPath(const std::string& path) {
    std::string out;
    for (char c : path) {
        // The backslash is escaped too, since it begins every escape: "/a b" becomes "/a\040b",
        // and a backslash itself becomes "\134".
        if (c == ' ' || c == '\t' || c == '\n' || c == '\\') {
            char code[5];
            std::snprintf(code, sizeof code, "\\%03o", unsigned(static_cast<unsigned char>(c)));
            out += code;
        } else {
            out += c;
        }
    }
    return out;
}

// devtmpfs reports the tmpfs (or ramfs) type, so /dev is told from an ordinary tmpfs (like /tmp)
// by its name in the mount table.
bool isDeviceTmpfs(const HostPath& mountPoint) {
    // Answered by name alone, so /dev is recognised even when the mount table cannot be opened.
    if (mountPoint.text() == "/dev") return true;
    std::FILE* f = std::fopen("/proc/self/mountinfo", "re");
    if (!f) return false;
    std::string wanted = escapedMountPath(mountPoint.text());
    bool found = false;
    char line[4096];
    while (!found && std::fgets(line, sizeof line, f)) {
        // id parent major:minor root mountpoint options... - fstype source superoptions
        char* fields[5] = {};
        char* save = nullptr;
        char* tok = strtok_r(line, " \n", &save);
        int n = 0;
        while (tok && n < 5) {
            fields[n++] = tok;
            if (n < 5) tok = strtok_r(nullptr, " \n", &save);
        }
        if (n < 5 || wanted != fields[4]) continue;
        // A varying number of optional fields stands before the lone "-", so the type is found by
        // that mark and not by its position.
        while ((tok = strtok_r(nullptr, " \n", &save)) && std::strcmp(tok, "-") != 0) {
        }
        char* type = tok ? strtok_r(nullptr, " \n", &save) : nullptr;
        // A match of another type does not end the search: several mounts can share one mount
        // point, and one devtmpfs among them is enough.
        if (type && !std::strcmp(type, "devtmpfs")) found = true;
    }
    std::fclose(f);
    return found;
}

}  // namespace

bool isPseudoMount(const HostPath& hostPath) {
    struct statfs fs;
    if (statfs(hostPath.c_str(), &fs) != 0) return true;  // cannot tell: keep out
    unsigned long type = static_cast<unsigned long>(fs.f_type);
    if (isPseudoType(type)) return true;
    // The mount table is read only for these two types, so other directories cost a single statfs.
    return (type == TMPFS_MAGIC || type == RAMFS_MAGIC) && isDeviceTmpfs(hostPath);
}

bool onPseudoFileSystem(const HostPath& hostPath) {
    struct statfs fs;
    return statfs(hostPath.c_str(), &fs) == 0 && isPseudoType(static_cast<unsigned long>(fs.f_type));
}

bool openOnPseudoFileSystem(int fd) {
    struct statfs fs;
    return fstatfs(fd, &fs) == 0 && isPseudoType(static_cast<unsigned long>(fs.f_type));
}

}  // namespace tvx
