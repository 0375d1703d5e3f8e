// Bus names of the DDE servers: the service and topic a script names, in a form the bus takes.
#pragma once

#include <QString>

namespace velmo {

inline constexpr char kDdePath[] = "/Velmo";
inline constexpr char kDdeInterface[] = "org.velmo.Dde";

// One element of a bus name for a DDE service or topic: upper-cased per character (DDE names
// are case-blind), every character outside A-Z and 0-9 as "_" and four hex digits, a leading
// "_" before a digit, "_" for the empty name.
QString DdeNameElement(const QString &name);

// "org.velmo.Dde.<SERVICE>.<TOPIC>": the name every server of that service and topic asks for.
QString DdeBusName(const QString &service, const QString &topic);

// The same with ".P<pid>": the name that only this process owns.
QString DdeProcessBusName(const QString &service, const QString &topic, qint64 pid);

// The service name a program serves: its file name without extension.
QString DdeOwnService();

} // namespace velmo
