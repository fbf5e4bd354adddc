#pragma once
// File names as the file system holds them: bytes. Qt reads every name as
// UTF-8, so a name that is not valid UTF-8 (written by a program in a legacy
// code page) cannot be reached through its text: the text names another
// file, or none. These functions tell such names, show them without losing
// which bytes they hold, and propose a UTF-8 name to rename them to.
//
// Pure functions; any thread.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace RawFileName {

// True when `name` is valid UTF-8 (reading it as text and back gives it).
bool isExact(QByteArrayView name);

// `name` for the user: valid UTF-8 as it reads, every other byte as \xHH
// ("bad\xFF\xFEname.txt"). An exact name is its plain text.
QString shown(QByteArrayView name);

// A valid UTF-8 name for `name`: its valid characters as they are, each
// other byte read as Windows-1252 ("bad\xFF\xFE" gives "badÿþ"), a byte
// that reads as no printable character there (undefined, a control) as "_".
QString proposed(QByteArrayView name);

} // namespace RawFileName
