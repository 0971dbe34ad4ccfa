// Giving memory that the process freed back to the system.
#pragma once

// Returns what the allocator keeps of freed memory to the system, as far as it can. Costs a walk
// over the allocator's free lists: for after large releases, not after every call.
void ReturnFreeMemoryToSystem();
