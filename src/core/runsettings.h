#pragma once
// Run settings of a document's language: the interpreter and the options
// placed before and after the file name. Written by the runtime
// configuration lookup, read by Run. Empty when nothing was found.

#include <QString>

struct RunSettings
{
  QString executable;
  QString preOptions;
  QString postOptions;
};
