#pragma once
// What the mount table says of a folder's locks: whether the mount that holds a path
// keeps them on this computer, unseen by other computers (an NFS mount with local locks
// or without its lock service, a CIFS mount without byte-range locks, a FUSE mount).

#include <string>

namespace xb {

// `mountinfo`: a mount table in the form of /proc/self/mountinfo; `path`: absolute.
bool LocksStayLocal(const std::string& mountinfo, const std::string& path);
// The same for this process's mounts, the path made absolute, its links followed.
bool LocksStayLocal(const std::string& path);

}  // namespace xb
