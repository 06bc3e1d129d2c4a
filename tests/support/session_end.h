#pragma once
// Ending what a process test started, when it has not ended by itself.

#include <sys/types.h>

namespace support {

// Kills every process of the session with SIGKILL, and waits (a second at
// most) until none is left; a faketime wrapper among them leaves no files.
void endSession(pid_t session);
// Removes the shared-memory files of a faketime wrapper that was killed
// before it could remove them itself (/dev/shm/faketime_shm_<pid> and
// /dev/shm/sem.faketime_sem_<pid>): a later wrapper with the same process id
// would fail on them with "sem_open: File exists".
void removeClockFiles(pid_t wrapper);

}  // namespace support
