#include "platform/Memory.h"

#include <cstdlib> // defines __GLIBC__ on the GNU C library

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace platform {

void keepFreedMemory() {
#if defined(__GLIBC__)
    // Up to 32 MB of free memory at the top of the heap stays with the process.
    mallopt(M_TRIM_THRESHOLD, 32 * 1024 * 1024);
#endif
}

} // namespace platform
