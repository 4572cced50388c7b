#pragma once
// Process memory settings of the programs that run the embedded database.

namespace platform {

// Keeps memory the process frees for its own reuse instead of handing it back to the system at once.
// SQLite allocates and frees the page caches of its temporary tables at every statement that
// materialises one; with the C library's default, that memory goes back to the system each time and
// the next statement faults it in again, which costs about as long as the statement itself. Call
// once at start-up, before other threads run.
void keepFreedMemory();

} // namespace platform
