#include "textshadow.h"

void TextShadow::reset(const QString &text, const QString &newline)
{
  resetLines(splitLines(text), newline);
}

void TextShadow::resetLines(QStringList lines, const QString &newline)
{
  m_newline = newline.isEmpty() ? QStringLiteral("\n") : newline;
  m_lines = lines.isEmpty() ? QStringList{QString()} : std::move(lines);
  m_inStep = true;
}

QStringList TextShadow::splitLines(const QString &text)
{
  // A plain scan: a regular expression takes several times as long on a
  // text of a million lines.
  QStringList lines;
  const QChar *const begin = text.constData();
  const qsizetype size = text.size();
  qsizetype start = 0;
  for (qsizetype i = 0; i < size; ++i) {
    const char16_t c = begin[i].unicode();
    if (c != u'\n' && c != u'\r')
      continue;
    lines.append(QString(begin + start, i - start));
    if (c == u'\r' && i + 1 < size && begin[i + 1] == u'\n')
      ++i;
    start = i + 1;
  }
  lines.append(QString(begin + start, size - start));
  return lines;
}

bool TextShadow::apply(bool insert, int startRow, int startColumn, int endRow, int endColumn,
                       const QStringList &lines)
{
  const auto fits = [this](int row, int column) {
    return row >= 0 && row < m_lines.size() && column >= 0 && column <= m_lines.at(row).size();
  };
  if (insert) {
    if (!fits(startRow, startColumn) || lines.isEmpty()) {
      m_inStep = false;
      return false;
    }
    const QString head = m_lines.at(startRow).left(startColumn);
    const QString tail = m_lines.at(startRow).mid(startColumn);
    if (lines.size() == 1) {
      m_lines[startRow] = head + lines.first() + tail;
      return true;
    }
    QStringList inserted = lines;
    inserted.first().prepend(head);
    inserted.last().append(tail);
    m_lines[startRow] = inserted.first();
    for (int i = 1; i < inserted.size(); ++i)
      m_lines.insert(startRow + i, inserted.at(i));
    return true;
  }

  if (!fits(startRow, startColumn) || !fits(endRow, endColumn) || endRow < startRow
      || (endRow == startRow && endColumn < startColumn)) {
    m_inStep = false;
    return false;
  }
  const QString joined = m_lines.at(startRow).left(startColumn) + m_lines.at(endRow).mid(endColumn);
  m_lines.erase(m_lines.begin() + startRow + 1, m_lines.begin() + endRow + 1);
  m_lines[startRow] = joined;
  return true;
}

bool TextShadow::applyBatch(const QVariantList &deltas)
{
  bool ok = true;
  for (const QVariant &d : deltas) {
    const QVariantList f = d.toList();
    if (f.size() == 2 && f.at(0).toInt() == 2) {
      // The page's line separator changed.
      const QString newline = f.at(1).toString();
      if (!newline.isEmpty())
        m_newline = newline;
      continue;
    }
    if (f.size() < 6) {
      m_inStep = false;
      ok = false;
      continue;
    }
    ok = apply(f.at(0).toInt() == 1, f.at(1).toInt(), f.at(2).toInt(), f.at(3).toInt(),
               f.at(4).toInt(), f.at(5).toStringList())
         && ok;
  }
  return ok;
}

QString TextShadow::text() const
{
  return m_lines.join(m_newline);
}

QString TextShadow::digest() const
{
  quint32 fnv = 2166136261u;
  quint32 times31 = 0;
  qint64 length = 0;
  const auto mix = [&](char16_t unit) {
    fnv = (fnv ^ unit) * 16777619u;
    times31 = times31 * 31u + unit;
  };
  for (qsizetype i = 0; i < m_lines.size(); ++i) {
    if (i > 0)
      mix(u'\n');
    const QString &line = m_lines.at(i);
    for (QChar c : line)
      mix(c.unicode());
    length += line.size();
  }
  QStringList codes;
  for (QChar c : m_newline)
    codes << QString::number(c.unicode());
  return QStringLiteral("%1:%2:%3:%4:%5")
    .arg(m_lines.size())
    .arg(length)
    .arg(fnv)
    .arg(times31)
    .arg(codes.join(QLatin1Char('.')));
}
