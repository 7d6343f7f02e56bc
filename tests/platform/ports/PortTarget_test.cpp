#include "platform/ports/PortTarget.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// A printer on TCP that takes the link and closes it at once, as one does
// that is switched off in the middle of a job, or a port on which nothing
// listens: each fails with its reason, and the program goes on (a peer gone
// never ends it with a signal).
TEST(TcpPrinter, ALinkLostOrRefusedIsToldWhy)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    socklen_t len = sizeof at;
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&at), &len), 0);
    const QString target = QStringLiteral("tcp://127.0.0.1:%1").arg(ntohs(at.sin_port));
    std::thread printer([listener] {
        const int link = ::accept(listener, nullptr, nullptr);
        if (link >= 0)
            ::close(link);
    });
    const ports::Result lost = ports::writeTarget(target, QByteArray(32 << 20, 'x'), 5000);
    printer.join();
    EXPECT_FALSE(lost.ok);
    EXPECT_TRUE(lost.error.startsWith(QStringLiteral("127.0.0.1:"))) << lost.error.toStdString();

    ::close(listener); // nothing listens there any more
    const ports::Result refused = ports::writeTarget(target, QByteArrayLiteral("x"), 5000);
    EXPECT_FALSE(refused.ok);
    EXPECT_TRUE(refused.error.contains(u"refused")) << refused.error.toStdString();
}

} // namespace
