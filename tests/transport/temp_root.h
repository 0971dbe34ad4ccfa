// Kept for the fault tests, which still include it here; the root lives in tests/support.
#pragma once
#include "tests/support/temp_root.h"
