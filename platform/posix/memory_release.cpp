// ReturnFreeMemoryToSystem on glibc: malloc_trim also hands back free pages inside the heap.
#include "platform/memory_release.h"

#include <malloc.h>

void ReturnFreeMemoryToSystem() { malloc_trim(0); }
