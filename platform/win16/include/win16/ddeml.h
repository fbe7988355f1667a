// DDEML subset: a client that sends execute transactions.  The only server is the layer's own
// stand-in for the Program Manager (service and topic "PROGMAN"), which carries out the group
// commands by writing freedesktop menu entries under $XDG_DATA_HOME/applications/ovarine/.
#pragma once

#include "win16/windows.h"

#include <cstdint>

struct Win16Hsz;
struct Win16Conv;
struct Win16DdeData;
using HSZ = Win16Hsz *;
using HCONV = Win16Conv *;
using HDDEDATA = Win16DdeData *;

using PFNCALLBACK = HDDEDATA(CALLBACK *)(UINT uType, UINT uFmt, HCONV hConv, HSZ hsz1, HSZ hsz2, HDDEDATA hData,
                                         DWORD dwData1, DWORD dwData2);
inline PFNCALLBACK MakeProcInstance(PFNCALLBACK proc, HINSTANCE) { return proc; }
inline void FreeProcInstance(PFNCALLBACK) {}

// Transaction types (class bits included) and flags.
enum : UINT {
    XCLASS_BOOL = 0x1000,
    XCLASS_FLAGS = 0x4000,
    XCLASS_NOTIFICATION = 0x8000,
    XTYPF_NOBLOCK = 0x0002,
    XTYP_ERROR = 0x0000 | XCLASS_NOTIFICATION | XTYPF_NOBLOCK,
    XTYP_DISCONNECT = 0x00C0 | XCLASS_NOTIFICATION | XTYPF_NOBLOCK,
    XTYP_EXECUTE = 0x0050 | XCLASS_FLAGS,
    XTYP_XACT_COMPLETE = 0x0080 | XCLASS_NOTIFICATION,
};

// DdeInitialize flags, code pages, timeouts, results.
enum : DWORD {
    APPCLASS_STANDARD = 0x00000000,
    APPCMD_CLIENTONLY = 0x00000010,
    TIMEOUT_ASYNC = 0xFFFFFFFF,
    DDE_FACK = 0x8000,
    DDE_FNOTPROCESSED = 0x0000,
};
enum : int { CP_WINANSI = 1004 };

enum : UINT {
    DMLERR_NO_ERROR = 0,
    DMLERR_DLL_NOT_INITIALIZED = 0x4003,
    DMLERR_DLL_USAGE = 0x4004,
    DMLERR_INVALIDPARAMETER = 0x4006,
    DMLERR_MEMORY_ERROR = 0x4008,
    DMLERR_NOTPROCESSED = 0x4009,
    DMLERR_NO_CONV_ESTABLISHED = 0x400A,
};

// *pidInst must be 0 on entry; answers DMLERR_NO_ERROR and the instance in *pidInst.
UINT DdeInitialize(DWORD *pidInst, PFNCALLBACK pfnCallback, DWORD afCmd, DWORD ulRes);
BOOL DdeUninitialize(DWORD idInst);
UINT DdeGetLastError(DWORD idInst);

HSZ DdeCreateStringHandle(DWORD idInst, LPCSTR psz, int iCodePage);
BOOL DdeFreeStringHandle(DWORD idInst, HSZ hsz);

// pCC (conversation context) must be NULL.
HCONV DdeConnect(DWORD idInst, HSZ hszService, HSZ hszTopic, void *pCC);
BOOL DdeDisconnect(HCONV hConv);

HDDEDATA DdeCreateDataHandle(DWORD idInst, const BYTE *pSrc, DWORD cb, DWORD cbOff, HSZ hszItem, UINT wFmt, UINT afCmd);
BOOL DdeFreeDataHandle(HDDEDATA hData);

// XTYP_EXECUTE only.  With cbData 0xFFFFFFFF, pData is a data handle, which the transaction
// takes over; else pData and cbData are the command bytes.  Answers a non-NULL handle (TRUE)
// when the server carried the commands out, NULL otherwise (DdeGetLastError says why).
HDDEDATA DdeClientTransaction(const BYTE *pData, DWORD cbData, HCONV hConv, HSZ hszItem, UINT wFmt, UINT wType,
                              DWORD dwTimeout, DWORD *pdwResult);
