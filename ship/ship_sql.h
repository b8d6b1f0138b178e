#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace rqv5::ship {

// The statement kept whole in ship/sql/NAME.sql (compiled in), with its
// parameters $1, $2, ... as its opening comment lists them.
QByteArray shipSql(QByteArrayView name);

} // namespace rqv5::ship
