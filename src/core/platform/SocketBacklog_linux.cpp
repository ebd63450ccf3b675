#include "platform/SocketBacklog.h"

#include <linux/sockios.h>
#include <sys/ioctl.h>

qint64 SocketBacklog::unacknowledgedBytes(qintptr socket) {
    int queued = 0;
    if (socket < 0 || ioctl(int(socket), SIOCOUTQ, &queued) != 0)
        return 0;
    return queued;
}
