#ifndef KELTO_LOGFILE_DIRECTORYLOCK_H
#define KELTO_LOGFILE_DIRECTORYLOCK_H

// A server's log directory is its own while it runs. The directory that
// Kelto_LogFile_ChooseDirectory picks is held with an flock on the folder itself (taken
// before an earlier run's folder is moved aside, moved to the new folder when
// Kelto_LogFile_PrepareDirectory makes it), so it is freed however the process ends. A
// second server given the same -logdir finds it held: nothing of the first one's is moved
// or written, and its start is refused; one without -logdir keeps out ("logfiles_<pid>").

// True when the directory named by -logdir is held by another running server; the
// preparation then fails ("another running server writes its logs there").
bool Kelto_LogFile_IsDirectoryTaken();

#endif
