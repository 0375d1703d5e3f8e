// The system's error numbers and German texts: errno values map to the classic error numbers
// (53 file not found, 75 path/file access error, 76 path not found, ...) and their texts.
#pragma once

#include <QString>

namespace velmo {

struct SystemError {
    int number = 0;   // 0 = no error
    QString text;     // German description, empty when number is 0
};

SystemError ErrorFromErrno(int errnoValue);
// German text of a classic error number; a generic text for unknown numbers.
QString ErrorText(int number);

} // namespace velmo
