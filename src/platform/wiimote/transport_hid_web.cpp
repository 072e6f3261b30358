// Real remotes through the browser's WebHID. The page asks the player to choose the remote (a click is
// needed for that), opens it and queues its input reports (web/korin.html, korinHid); here the kit
// takes them from that queue and sends its output reports through it. Nothing here waits: a read
// with nothing queued gives 0 at once, and a report is handed to the browser, which sends it later.
#include "platform/wiimote/wiimote_internal.h"

#include <emscripten.h>

struct HidRemote {
    int session; // the page's count of chosen devices: a new choice ends this one
};

HidRemote* hidRemoteOpen(int skip, bool* exhausted) {
    int session =
        EM_ASM_INT({ return (typeof korinHid == 'object' && korinHid.device) ? korinHid.session : 0; });
    if (skip > 0 || session == 0) {
        *exhausted = true;
        return nullptr;
    }
    EM_ASM({ korinHid.queue.length = 0; });
    return new HidRemote{session};
}

int hidRemoteRead(HidRemote* r, uint8_t* buffer, int size, int) {
    return EM_ASM_INT(
        {
            if (!korinHid.device || korinHid.session != $0) return -1;
            var report = korinHid.queue.shift();
            if (!report) return 0;
            var n = Math.min(report.length, $2);
            HEAPU8.set(report.subarray(0, n), $1);
            return n;
        },
        r->session, buffer, size);
}

int hidRemoteWrite(HidRemote* r, const uint8_t* report, int length) {
    return EM_ASM_INT(
        {
            if (!korinHid.device || korinHid.session != $0 || $2 < 1) return -1;
            var id = HEAPU8[$1];
            var data = HEAPU8.slice($1 + 1, $1 + $2);
            korinHid.device.sendReport(id, data).catch(function(e) { korinHid.failed = true; });
            return korinHid.failed ? -1 : $2;
        },
        r->session, report, length);
}

void hidRemoteClose(HidRemote* r) {
    delete r;
}
