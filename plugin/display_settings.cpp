// Placeholder display settings until they land.
#include "plugin/faultrecordplug.h"

void CPlugFaultRecord::ReadDisplaySettings() {}
