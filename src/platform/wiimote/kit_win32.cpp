// Windows sleeps in steps of 15.6 ms unless asked for 1 ms, too coarse for the remote's reports.
#include "platform/wiimote/wiimote_internal.h"

#include <windows.h>
// mmsystem.h needs the types of windows.h first.
#include <mmsystem.h>
#ifdef _MSC_VER
#pragma comment(lib, "winmm.lib")
#endif

void wiiFineTimerBegin() {
    timeBeginPeriod(1);
}

void wiiFineTimerEnd() {
    timeEndPeriod(1);
}
