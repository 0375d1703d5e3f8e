// "Seriell-IO": the serial port of a run (8N1, no flow control) and the names that reach it.
#pragma once

#include <QString>
#include <functional>
#include <optional>

namespace velmo {

class Interpreter;
struct Exec;

// The device file of a port name as the command gives it ("COM1", "COM7", "COMUSB0",
// "COMACM1"; a trailing ":" is ignored), or empty when the name names no port. `mapped`
// answers the port map of the registry store ("COM7" -> "/dev/pts/3"); only character devices
// count, so a script's text never becomes an arbitrary path.
QString SerialDevicePath(const QString &portName,
                         const std::function<std::optional<QString>(const QString &)> &mapped);

// The map in the registry store: HKEY_LOCAL_MACHINE\Software\Velmo\Schnittstellen, values
// named "COMn" holding the device file.
std::optional<QString> RegistrySerialPort(const QString &name);

void ExecSeriellIO(Interpreter &ip, Exec &exec);

} // namespace velmo
