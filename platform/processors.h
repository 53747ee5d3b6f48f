// The processors and file descriptors this process may use.
#pragma once

namespace tvx {

// The processors this process may run on (at least 1).
int availableProcessors();
// The file descriptors this process may still open: its limit (RLIMIT_NOFILE) less those
// open now.
int descriptorsLeft();
// Room in the process's table of descriptors for count more than are open now (as far as
// its limit allows), made at once. The host grows the table as descriptors are opened, and
// in a process of several threads each growth waits until every processor has passed
// through the scheduler (milliseconds, while every thread that opens a file waits too):
// made before the threads of a search start, it costs no such wait.
void reserveDescriptors(int count);

}  // namespace tvx
