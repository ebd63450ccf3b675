/*
 * Reads the unsent queue with the SIOCOUTQ ioctl, giving 0 for a negative descriptor or a failed
 * call, and closes descriptors directly.
 */
#include "platform/SocketBacklog.h"

#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <unistd.h>

qint64 SocketBacklog::unacknowledgedBytes(qintptr socket) {
    int queued = 0;
    if (socket < 0 || ioctl(int(socket), SIOCOUTQ, &queued) != 0)
        return 0;
    return queued;
}

void SocketBacklog::close(qintptr socket) {
    if (socket >= 0)
        ::close(int(socket));
}
