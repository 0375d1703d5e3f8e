// Whether this program already runs: the editor's single-instance check and [SchonDa].
#pragma once

namespace velmo {

// True when another process of this user runs the same program file as this process (the
// same device and inode of /proc/self/exe).
bool OtherInstanceRunning();

} // namespace velmo
