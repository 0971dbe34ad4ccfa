// Placeholder catalogue until it lands.
#include "plugin/faultrecordplug.h"

void CPlugFaultRecord::BuildGroupCatalogue() {}
