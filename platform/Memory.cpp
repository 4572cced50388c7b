#include "platform/Memory.h"

#include <cstdlib> // defines __GLIBC__ on the GNU C library

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace platform {

void keepFreedMemory() {
#if defined(__GLIBC__)
    // Up to 32 MB of free memory at the top of the heap stays with the process. Setting the trim
    // threshold also fixes the threshold above which a block is mapped on its own (and unmapped when
    // freed), which the library would otherwise raise as blocks are freed: keep blocks up to 4 MB in
    // the heap as well.
    mallopt(M_TRIM_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_MMAP_THRESHOLD, 4 * 1024 * 1024);
#endif
}

} // namespace platform
