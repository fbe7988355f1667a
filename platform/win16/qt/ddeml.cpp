// DDEML client side.  Conversations go to one server only: the Program Manager stand-in.
// Everything is synchronous and runs on the caller's thread, as the execute transactions
// of a 16-bit client did while it waited.
#include "win16/ddeml.h"

#include "dde.h"
#include "hooks.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace win16qt {
const DdeHooks *g_dde_hooks = nullptr;
}

// Keeps every DDE instance in one table, each owning its strings, conversations and data blocks,
// and hands out raw pointers to these objects as handles. A client initializes, makes string
// handles, connects, then runs execute transactions; each turns its bytes into a command string
// and runs progman_execute before returning. A handle is checked by searching the owning
// instance's lists, so an unknown pointer is refused without being dereferenced. Errors that a
// call records wait in the instance until they are read. A test stage can force failures, and
// executed commands are logged for the tests.
struct Win16Hsz {
    DWORD inst;
    std::string text;
};

struct Win16Conv {
    DWORD inst;
    // Turns false when the partner leaves, but the object stays until DdeDisconnect, so the handle
    // is still recognised and a transaction on it fails with its own error.
    bool connected;
};

struct Win16DdeData {
    DWORD inst;
    UINT fmt;
    std::vector<BYTE> bytes;
};

namespace {

struct Instance {
    PFNCALLBACK callback = nullptr;
    UINT last_error = DMLERR_NO_ERROR;
    // Held by pointer so that an object's address, which is the client's handle, stays put when
    // the vector grows.
    std::vector<std::unique_ptr<Win16Hsz>> strings;
    std::vector<std::unique_ptr<Win16Conv>> convs;
    std::vector<std::unique_ptr<Win16DdeData>> data;
};

std::map<DWORD, Instance> g_instances;
DWORD g_next_id = 1;

Instance *instance(DWORD id) {
    auto it = g_instances.find(id);
    return it == g_instances.end() ? nullptr : &it->second;
}

template <typename T>
bool owns(const std::vector<std::unique_ptr<T>> &list, const T *p) {
    return p && std::any_of(list.begin(), list.end(), [p](const std::unique_ptr<T> &q) { return q.get() == p; });
}

template <typename T>
bool drop(std::vector<std::unique_ptr<T>> &list, const T *p) {
    auto it = std::find_if(list.begin(), list.end(), [p](const std::unique_ptr<T> &q) { return q.get() == p; });
    if (it == list.end()) return false;
    list.erase(it);
    return true;
}

bool same_name(const std::string &a, const char *b) { return strcasecmp(a.c_str(), b) == 0; }

bool fails(win16qt::DdeFault f) { return win16qt::g_dde_hooks && win16qt::g_dde_hooks->fails(f); }

}  // namespace

UINT DdeInitialize(DWORD *pidInst, PFNCALLBACK pfnCallback, DWORD afCmd, DWORD) {
    (void)afCmd;  // only clients exist here: every instance acts as one
    if (!pidInst || *pidInst != 0 || !pfnCallback) return DMLERR_INVALIDPARAMETER;
    if (fails(win16qt::DdeFault::Initialize)) return DMLERR_DLL_USAGE;
    DWORD id = g_next_id++;
    g_instances[id].callback = pfnCallback;
    *pidInst = id;
    return DMLERR_NO_ERROR;
}

// Erasing the instance frees all its strings, conversations and data blocks, so their handles die
// with it. The callback is not told.
BOOL DdeUninitialize(DWORD idInst) { return g_instances.erase(idInst) ? TRUE : FALSE; }

// Reading the error also clears it: a second call in a row gives DMLERR_NO_ERROR.
UINT DdeGetLastError(DWORD idInst) {
    Instance *in = instance(idInst);
    if (!in) return DMLERR_DLL_NOT_INITIALIZED;
    UINT e = in->last_error;
    in->last_error = DMLERR_NO_ERROR;
    return e;
}

HSZ DdeCreateStringHandle(DWORD idInst, LPCSTR psz, int iCodePage) {
    Instance *in = instance(idInst);
    if (!in) return nullptr;
    if (!psz || iCodePage != CP_WINANSI) {
        in->last_error = DMLERR_INVALIDPARAMETER;
        return nullptr;
    }
    // Equal texts still get separate handles, and each has its own free.
    in->strings.push_back(std::make_unique<Win16Hsz>(Win16Hsz{idInst, psz}));
    return in->strings.back().get();
}

BOOL DdeFreeStringHandle(DWORD idInst, HSZ hsz) {
    Instance *in = instance(idInst);
    return in && drop(in->strings, hsz) ? TRUE : FALSE;
}

HCONV DdeConnect(DWORD idInst, HSZ hszService, HSZ hszTopic, void *pCC) {
    Instance *in = instance(idInst);
    if (!in) return nullptr;
    if (pCC || !owns(in->strings, hszService) || !owns(in->strings, hszTopic)) {
        in->last_error = DMLERR_INVALIDPARAMETER;
        return nullptr;
    }
    if (fails(win16qt::DdeFault::Connect) || !same_name(hszService->text, "PROGMAN") ||
        !same_name(hszTopic->text, "PROGMAN")) {
        in->last_error = DMLERR_NO_CONV_ESTABLISHED;
        return nullptr;
    }
    win16qt::progman_connect();
    in->convs.push_back(std::make_unique<Win16Conv>(Win16Conv{idInst, true}));
    return in->convs.back().get();
}

// The handle comes without an instance id, so all instances are searched for its owner. A
// conversation the partner already ended is still freed here, but the result is FALSE.
BOOL DdeDisconnect(HCONV hConv) {
    for (auto &[id, in] : g_instances) {
        if (!owns(in.convs, hConv)) continue;
        // Read first, because drop deletes the object behind hConv.
        bool was = hConv->connected;
        drop(in.convs, hConv);
        return was ? TRUE : FALSE;
    }
    return FALSE;
}

HDDEDATA DdeCreateDataHandle(DWORD idInst, const BYTE *pSrc, DWORD cb, DWORD cbOff, HSZ hszItem, UINT wFmt, UINT) {
    Instance *in = instance(idInst);
    if (!in) return nullptr;
    if (hszItem && !owns(in->strings, hszItem)) {
        in->last_error = DMLERR_INVALIDPARAMETER;
        return nullptr;
    }
    auto d = std::make_unique<Win16DdeData>(Win16DdeData{idInst, wFmt, {}});
    // cb counts the bytes copied, not the end of the source: cbOff 2 and cb 4 take bytes 2 to 5. A
    // null source or a zero count leaves an empty block.
    if (pSrc && cb) d->bytes.assign(pSrc + cbOff, pSrc + cbOff + cb);
    in->data.push_back(std::move(d));
    return in->data.back().get();
}

BOOL DdeFreeDataHandle(HDDEDATA hData) {
    for (auto &[id, in] : g_instances)
        if (drop(in.data, hData)) return TRUE;
    return FALSE;
}

HDDEDATA DdeClientTransaction(const BYTE *pData, DWORD cbData, HCONV hConv, HSZ hszItem, UINT wFmt, UINT wType,
                              DWORD dwTimeout, DWORD *pdwResult) {
    if (pdwResult) *pdwResult = DDE_FNOTPROCESSED;
    Instance *in = nullptr;
    DWORD id = 0;
    for (auto &[i, cand] : g_instances)
        if (owns(cand.convs, hConv)) in = &cand, id = i;
    if (!in) return nullptr;
    // The command bytes: a data handle given over to the transaction, or a plain buffer.
    std::vector<BYTE> bytes;
    bool handle = cbData == 0xFFFFFFFF;
    if (handle) {
        const auto *d = reinterpret_cast<const Win16DdeData *>(pData);
        if (!owns(in->data, d)) {
            in->last_error = DMLERR_INVALIDPARAMETER;
            return nullptr;
        }
        bytes = d->bytes;
        wFmt = d->fmt;
        drop(in->data, d);
    } else if (pData) {
        bytes.assign(pData, pData + cbData);
    }
    if (wType != XTYP_EXECUTE || dwTimeout == TIMEOUT_ASYNC || (hszItem && !owns(in->strings, hszItem)) ||
        (wFmt != CF_TEXT && wFmt != 0)) {
        in->last_error = DMLERR_INVALIDPARAMETER;
        return nullptr;
    }
    if (!hConv->connected) {
        in->last_error = DMLERR_NO_CONV_ESTABLISHED;
        return nullptr;
    }
    std::string command(bytes.begin(), std::find(bytes.begin(), bytes.end(), BYTE(0)));
    bool done = win16qt::progman_execute(command);
    if (win16qt::g_dde_hooks) win16qt::g_dde_hooks->executed(command, done);
    if (fails(win16qt::DdeFault::DisconnectAfterExecute)) {
        hConv->connected = false;
        // The partner's notice reaches the client while it still waits in the transaction.
        PFNCALLBACK cb = in->callback;
        cb(XTYP_DISCONNECT, 0, hConv, nullptr, nullptr, nullptr, 0, 0);
        in = instance(id);
    }
    if (!done) {
        if (in) in->last_error = DMLERR_NOTPROCESSED;
        return nullptr;
    }
    if (pdwResult) *pdwResult = DDE_FACK;
    return reinterpret_cast<HDDEDATA>(static_cast<uintptr_t>(TRUE));
}
