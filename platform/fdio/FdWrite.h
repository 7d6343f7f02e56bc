#pragma once
// Writing to a device opened non-blocking (a serial line, a printer port):
// every byte before a deadline, so a device that stops taking bytes can never
// hang the counter.

#include <QByteArray>
#include <QString>
#include <chrono>

namespace fdio {

// Writes all bytes to fd within the time-out. Returns 0 on success, else the
// error number (ETIMEDOUT when the device stopped taking bytes).
int writeAll(int fd, const QByteArray& bytes, std::chrono::milliseconds timeout);
// The same on a non-blocking socket, where a peer that closed its end is an
// error (EPIPE), never a signal that ends the program.
int sendAll(int fd, const QByteArray& bytes, std::chrono::milliseconds timeout);

// "device: reason" for an error number.
QString systemError(const QString& device, int err);

} // namespace fdio
