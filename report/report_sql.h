#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace rqv5 {

// A fixed statement of the database reader, kept whole in report/sql/NAME.sql
// (compiled in), with its parameters $1, $2, ... as its opening comment lists them.
QByteArray reportSql(QByteArrayView name);

} // namespace rqv5
