#pragma once
// CGridProperty: one property of a CPropertyGrid (its name, description,
// kind, options and value). Owned by the grid; pointers stay valid for the
// grid's lifetime. User-interface thread only.

#include <QString>
#include <QStringList>

class CPropertyGrid;
class QTreeWidgetItem;

class CGridProperty
{
public:
  enum class Kind {
    List,       // one of options(), chosen from a drop-down list
    Text,       // free text
    Digits,     // only the digits 0-9, at most maxLength() of them
    FilePath,   // text with a browse button opening a file dialog
    FolderPath, // text with a browse button opening a folder picker
  };

  QString name() const { return m_name; }
  QString description() const { return m_description; }
  // The identifier the owner gave the property.
  int data() const { return m_data; }
  Kind kind() const { return m_kind; }
  QStringList options() const { return m_options; }
  int maxLength() const { return m_maxLength; }
  QString value() const { return m_value; }
  // The value the property was created with; the property is modified
  // (drawn in bold) while value() differs from it.
  QString originalValue() const { return m_original; }
  bool isModified() const { return m_value != m_original; }
  QString groupName() const;

private:
  friend class CPropertyGrid;
  QString m_name;
  QString m_description;
  int m_data = 0;
  Kind m_kind = Kind::Text;
  QStringList m_options;
  int m_maxLength = 0;
  QString m_value;
  QString m_original;
  QTreeWidgetItem *m_item = nullptr;
};
