#pragma once
// The colour keywords of CSS (Color Module Level 4), 148 of them, in the
// order the colour palette shows them, with their display names (used as
// the swatches' tooltips) and standard values. Pure data, any thread.

#include "core/colorformats.h"

#include <QList>
#include <QString>

struct CssColorKeyword
{
  const char *name; // display name, "AliceBlue"
  int red;
  int green;
  int blue;

  ColorRef color() const { return MakeColorRef(red, green, blue); }
  QString displayName() const { return QString::fromLatin1(name); }
};

// The keywords in palette order; the list is built once and never changes.
const QList<CssColorKeyword> &CssColorKeywords();
