// Preloaded into a test's child process, it gives the files the lock semantics of a
// network mount: fstatfs says NFS, fstat gives a device without a block device (major
// 0), and flock(2) is a byte-range lock of the whole file
// held by the open file description (meeting every byte-range lock of another one).
// With STOVREL_NETSHIM=nolock the mount grants no locks at all (ENOLCK), as NFS
// without its lock service.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/syscall.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

bool NoLocks() {
  const char* mode = std::getenv("STOVREL_NETSHIM");
  return mode != nullptr && std::strcmp(mode, "nolock") == 0;
}

bool IsLock(int cmd) {
  return cmd == F_SETLK || cmd == F_SETLKW || cmd == F_GETLK || cmd == F_OFD_SETLK || cmd == F_OFD_SETLKW ||
         cmd == F_OFD_GETLK;
}

int Fcntl(int fd, int cmd, void* arg) {
  if (NoLocks() && IsLock(cmd)) {
    errno = ENOLCK;
    return -1;
  }
  return static_cast<int>(::syscall(SYS_fcntl, fd, cmd, arg));
}

}  // namespace

extern "C" {

int fstatfs(int fd, struct statfs* buf) {
  if (::syscall(SYS_fstatfs, fd, buf) != 0) return -1;
  buf->f_type = 0x6969;  // NFS
  return 0;
}

int fstatfs64(int fd, struct statfs64* buf) { return fstatfs(fd, reinterpret_cast<struct statfs*>(buf)); }

int fstatat(int dirfd, const char* path, struct stat* st, int flags) {
  if (::syscall(SYS_newfstatat, dirfd, path, st, flags) != 0) return -1;
  st->st_dev = makedev(0, minor(st->st_dev));
  return 0;
}
int fstat(int fd, struct stat* st) { return fstatat(fd, "", st, AT_EMPTY_PATH); }
int stat(const char* path, struct stat* st) { return fstatat(AT_FDCWD, path, st, 0); }
int lstat(const char* path, struct stat* st) { return fstatat(AT_FDCWD, path, st, AT_SYMLINK_NOFOLLOW); }
int fstatat64(int dirfd, const char* path, struct stat64* st, int flags) {
  return fstatat(dirfd, path, reinterpret_cast<struct stat*>(st), flags);
}
int fstat64(int fd, struct stat64* st) { return fstat(fd, reinterpret_cast<struct stat*>(st)); }
int stat64(const char* path, struct stat64* st) { return stat(path, reinterpret_cast<struct stat*>(st)); }
int lstat64(const char* path, struct stat64* st) { return lstat(path, reinterpret_cast<struct stat*>(st)); }

int fcntl(int fd, int cmd, ...) {
  va_list ap;
  va_start(ap, cmd);
  void* arg = va_arg(ap, void*);
  va_end(ap);
  return Fcntl(fd, cmd, arg);
}

int fcntl64(int fd, int cmd, ...) __attribute__((alias("fcntl")));

int flock(int fd, int op) {
  struct flock fl {};
  fl.l_type = (op & LOCK_UN) != 0 ? F_UNLCK : (op & LOCK_EX) != 0 ? F_WRLCK : F_RDLCK;
  fl.l_whence = SEEK_SET;  // [0, 0): the whole file
  const int r = Fcntl(fd, (op & LOCK_NB) != 0 ? F_OFD_SETLK : F_OFD_SETLKW, &fl);
  if (r != 0 && errno == EAGAIN) errno = EWOULDBLOCK;
  return r;
}

}  // extern "C"
