// Resource ids shared by velmora.rc and the program. Plain #defines and an
// include guard only, so that rc.exe, windres and the C++ compiler all read it.
#ifndef VELMORA_RESOURCE_IDS_H
#define VELMORA_RESOURCE_IDS_H

#define IDI_VELMORA 1
#define IDB_BANNER 101

#endif
