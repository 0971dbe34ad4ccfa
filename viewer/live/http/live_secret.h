// The secret of a live viewer's address: what a request must carry to be answered.
#pragma once
#include <string>

// 32 lowercase hexadecimal characters from the system's random source; "" when it gives none.
std::string MakeLiveSecret();
