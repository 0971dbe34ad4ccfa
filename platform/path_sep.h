// The platform's path separator, written where the module's paths have a backslash.
#pragma once

#ifdef _WIN32
#define FR_PATH_SEP "\\"
#define FR_PATH_SEP_CHAR '\\'
#else
#define FR_PATH_SEP "/"
#define FR_PATH_SEP_CHAR '/'
#endif
