#pragma once
// A mask list ("*.dbf;*.xml"), split into its masks as delimited text is read.
#include <QString>
#include <QStringList>

namespace sevenzip {

// Splits a mask list as delimited text is read: ";" and blanks (any character up to
// the space) separate, double quotes enclose one mask in which a doubled quote stands
// for one. Empty masks are dropped: they match nothing.
QStringList splitMasks(const QString& masks);

} // namespace sevenzip
