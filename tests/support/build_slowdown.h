// How many times slower the sanitizer build runs than the one that ships: the factor for the
// few bounds in wall-clock time that a behaviour demands (an answer within 2 s, say). Its code
// is unoptimised and checks every access, so on a loaded machine it takes several times as long.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
constexpr int kBuildSlowdown = 5;
#else
constexpr int kBuildSlowdown = 1;
#endif
