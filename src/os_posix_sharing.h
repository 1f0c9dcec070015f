// The sharing rule of the Windows build, kept on POSIX. There the sharing
// flags keep every other holder of the two files apart; here the process
// keeps the rule by hand for the files it holds, and takes advisory locks
// against other processes:
// - The files held are the input (reading), "output.txt" (writing), and
//   standard output and standard error as the process received them
//   (writing, like the handles a Windows shell opens for > and 2>; a
//   terminal or other character device, like the console or NUL there,
//   takes no part). Standard input does not count: a Windows shell opens <
//   so that others may write. So the input may not be a file that is being
//   written, and "output.txt" may not be any held file: either open fails
//   with 32, the sharing-violation code, before anything is truncated. "The
//   same file" means the same device and inode, so the rule holds through
//   other names, hard links and symbolic links.
// - Against other processes, an open regular file or FIFO is locked with
//   flock(2) without waiting: shared for the input, exclusive for
//   "output.txt", which is opened without truncation, checked, locked and
//   only then truncated. A lock that another process holds fails the open at
//   once with 32; the program never waits. flock locks belong to the open
//   file, so two opens in one process exclude each other as well. A file
//   system that refuses locks leaves the in-process rule alone to hold. The
//   locks are advisory: a program that takes none (an editor, truncate) is
//   not kept out. A FIFO lives in a directory like a regular file, and two
//   runs writing into it would mix their lines; a run holds a FIFO's lock
//   before it does anything that wakes another run on it (waiting as its
//   reader, opening it for writing), so that of a reading and a writing run
//   one is refused and the other goes on as if it were alone. Devices are not locked:
//   their lock would be shared with every other user of the device
//   (/dev/null), and they hold no content.
// - "output.txt" that nobody may write (no write permission bit set) is
//   read-only and is refused with 5, also for root, who passes every
//   permission test: Windows refuses a file with the read-only attribute,
//   whoever asks.
// - The input may be the file standard input reads (/dev/stdin, or any other
//   name of the same pipe or file). It is then read through standard input's
//   own open file, from where standard input stands.
#pragma once

#include "os.h"

namespace os {

// The two opens of os.h, OpenForReading and CreateForWriting, are defined
// with the rule, in os_posix_sharing.cpp.

// Before Fd is closed: the file is no longer held, and its lock goes.
void LetGo(int Fd);

// Waits, without a time limit, until Fd is ready for Event (POLLIN,
// POLLOUT), has its end or fails; defined with the reads and writes, in
// os_posix.cpp.
TError WaitUntilReady(int Fd, short Event);

}  // namespace os
