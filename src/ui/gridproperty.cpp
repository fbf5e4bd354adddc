/*
 * Takes a property's group name from its tree row's parent, or gives an empty string.
 */
#include "ui/gridproperty.h"

#include <QTreeWidgetItem>

QString CGridProperty::groupName() const
{
  return m_item && m_item->parent() ? m_item->parent()->text(0) : QString();
}
