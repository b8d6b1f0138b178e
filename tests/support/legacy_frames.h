#pragma once

// The first four bytes of the legacy erase and end frames of the row-by-row
// modes, as the program puts them on the line.

#include <QByteArray>

namespace rqv5::test {

inline const QByteArray eraseHead = QByteArray::fromHex("01010d0a");
inline const QByteArray endHead = QByteArray::fromHex("00000d0a");

} // namespace rqv5::test
