// Placeholder launch until the dialog launch lands.
#include "plugin/faultrecordplug.h"

BOOL CPlugFaultRecord::ShowPlugIn(CWnd*, int, int, int, int, DWORD, DWORD, DWORD) { return 0; }
