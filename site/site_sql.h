#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace rqv5::site {

// The statement kept whole in site/sql/NAME.sql (compiled in), with its
// parameters $1, $2, ... as its opening comment lists them.
QByteArray siteSql(QByteArrayView name);

} // namespace rqv5::site
