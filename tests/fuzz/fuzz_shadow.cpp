// The host's copy of the page text against a plain list of lines: random
// insert and remove deltas as the page sends them give the same lines, the
// same joined text for each separator and the same digest; deltas that
// cannot be what the page did (a line holding a line break, an end that
// does not match, removed lines that are not there) are refused, change
// nothing and leave the copy out of step.
#include "fuzzinput.h"

#include "core/textshadow.h"

#include <QStringList>
#include <QVariantList>

namespace {

// The page's split: at every CR LF, CR and LF.
QStringList splitLines(const QString &text)
{
  QStringList lines{QString()};
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
      if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
        ++i;
      lines << QString();
    } else {
      lines.last() += c;
    }
  }
  return lines;
}

QString withoutLineEnds(QString line)
{
  line.remove(QLatin1Char('\r'));
  line.remove(QLatin1Char('\n'));
  return line;
}

const QString kSeparators[] = {QStringLiteral("\n"), QStringLiteral("\r\n"), QStringLiteral("\r")};

struct Position
{
  int row;
  int column;
};

Position pick(FuzzInput &in, const QStringList &model)
{
  const int row = in.number(int(model.size()));
  return {row, in.number(int(model.at(row).size()) + 1)};
}

// The lines between two positions of the model (start before end).
QStringList linesBetween(const QStringList &model, Position from, Position to)
{
  if (from.row == to.row)
    return {model.at(from.row).mid(from.column, to.column - from.column)};
  QStringList out{model.at(from.row).mid(from.column)};
  for (int r = from.row + 1; r < to.row; ++r)
    out << model.at(r);
  out << model.at(to.row).left(to.column);
  return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  FuzzInput in(data, size);
  QString newline = kSeparators[in.number(3)];
  const QString start = in.units(512);
  QStringList model = splitLines(start);
  TextShadow shadow;
  shadow.reset(start, newline);
  bool inStep = true;

  for (int step = 0; step < 64 && !in.atEnd(); ++step) {
    const int op = in.number(8);
    if (op <= 2) {
      // Insert, as the page sends it: the end follows from the lines.
      const Position at = pick(in, model);
      QStringList lines{withoutLineEnds(in.units(16))};
      for (int extra = in.number(3); extra > 0; --extra)
        lines << withoutLineEnds(in.units(16));
      const int endRow = at.row + int(lines.size()) - 1;
      const int endColumn = int(lines.size() == 1 ? at.column + lines.first().size() : lines.last().size());
      FUZZ_CHECK(shadow.apply(true, at.row, at.column, endRow, endColumn, lines));
      const QString tail = model.at(at.row).mid(at.column);
      model[at.row] = model.at(at.row).left(at.column) + lines.first();
      for (qsizetype i = 1; i < lines.size(); ++i)
        model.insert(at.row + i, lines.at(i));
      model[endRow] += tail;
    } else if (op <= 4) {
      Position from = pick(in, model), to = pick(in, model);
      if (to.row < from.row || (to.row == from.row && to.column < from.column))
        std::swap(from, to);
      const QStringList lines = linesBetween(model, from, to);
      // Sent as a batch, the way the page's messages arrive.
      const QVariantList delta{0, from.row, from.column, to.row, to.column, lines};
      FUZZ_CHECK(shadow.applyBatch({QVariant(delta)}));
      model[from.row] = model.at(from.row).left(from.column) + model.at(to.row).mid(to.column);
      model.remove(from.row + 1, to.row - from.row);
    } else if (op == 5) {
      newline = kSeparators[in.number(3)];
      FUZZ_CHECK(shadow.applyBatch({QVariant(QVariantList{2, newline})}));
    } else {
      // A delta that cannot be: refused, nothing changed.
      const Position at = pick(in, model);
      const QString before = shadow.text();
      QStringList lines{in.units(8)};
      int endRow = at.row, endColumn = at.column + int(lines.first().size());
      bool insert = true;
      switch (in.number(3)) {
      case 0:
        lines.first().insert(in.number(int(lines.first().size()) + 1), in.flag() ? QLatin1Char('\n') : QLatin1Char('\r'));
        endColumn = at.column + int(lines.first().size());
        break;
      case 1:
        endColumn += 1 + in.number(4);
        break;
      default:
        insert = false; // removed "lines" that are not the text there
        lines = QStringList{model.at(at.row).mid(at.column, 1) + QLatin1Char('\n')};
        endColumn = at.column + 1;
        break;
      }
      FUZZ_CHECK(!shadow.apply(insert, at.row, at.column, endRow, endColumn, lines));
      FUZZ_CHECK(!shadow.isInStep());
      FUZZ_CHECK(shadow.text() == before);
      inStep = false;
    }
    FUZZ_CHECK(shadow.isInStep() == inStep);
    FUZZ_CHECK(shadow.lineCount() == model.size());
  }

  FUZZ_CHECK(shadow.text() == model.join(newline));
  FUZZ_CHECK(shadow.digest() == ShadowText::fromText(model.join(QLatin1Char('\n'))).digest(newline));
  for (int row = 0; row < model.size(); row += 1 + int(model.size() / 8))
    FUZZ_CHECK(shadow.content().line(row) == model.at(row));
  return 0;
}
