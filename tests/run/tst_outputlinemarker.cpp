// How program output becomes console lines that each start with "> ".
#include "common/testenv.h"
#include "run/outputlinemarker.h"

#include <QTest>

// Feeds the pieces of each row to one marker, joins what comes back and compares it with the
// expected console text. The two-character prefix of a piece says whether it is marked as standard
// output or standard error or passed through as typed. The marker is kept for the whole row, since
// a line may come in several pieces.
class TestOutputLineMarker : public QObject
{
  Q_OBJECT

private slots:
  void mark_data();
  void mark();
};

void TestOutputLineMarker::mark_data()
{
  // Pieces as they arrive: "o:" standard output, "e:" standard error,
  // "t:" typed (echoed) text. The console starts after the command line.
  QTest::addColumn<QStringList>("pieces");
  QTest::addColumn<QString>("console");

  // The command line is still open, so the first output brings the break before its marker.
  QTest::newRow("one line") << QStringList{"o:a 1\n"} << "\n> a 1\n";
  QTest::newRow("two lines in one piece") << QStringList{"o:a\nb\n"} << "\n> a\n> b\n";
  QTest::newRow("line in three pieces") << QStringList{"o:ti", "o:ck", "o: 1\n"} << "\n> tick 1\n";
  QTest::newRow("prompt shown at once") << QStringList{"o:Name: "} << "\n> Name: ";
  QTest::newRow("empty line keeps its marker") << QStringList{"o:a\n\nb\n"} << "\n> a\n> \n> b\n";
  QTest::newRow("CR LF and lone CR") << QStringList{"o:a\r\nb\rc\n"} << "\n> a\n> b\n> c\n";
  QTest::newRow("CR LF split between pieces") << QStringList{"o:a\r", "o:\nb\n"} << "\n> a\n> b\n";
  // Standard error breaks into an unfinished line and gets a line of its own. "more" then has no
  // marker, because it continues the line that "out " began.
  QTest::newRow("streams keep their own lines")
    << QStringList{"o:out ", "e:err\n", "o:more\n"} << "\n> out \n> err\nmore\n";
  QTest::newRow("stderr between two stdout lines") << QStringList{"o:a\n", "e:w\n", "o:b\n"} << "\n> a\n> w\n> b\n";
  // The typed CR has already ended the line, so the next output gets a marker without another
  // break.
  QTest::newRow("typed answer after a prompt")
    << QStringList{"o:Name: ", "t:b", "t:o", "t:\r", "o:Hello bo\n"} << "\n> Name: bo\r> Hello bo\n";
  QTest::newRow("empty piece") << QStringList{"o:"} << "";
}

void TestOutputLineMarker::mark()
{
  QFETCH(QStringList, pieces);
  QFETCH(QString, console);
  COutputLineMarker marker;
  QString shown;
  for (const QString &piece : pieces) {
    const QString text = piece.mid(2);
    if (piece.startsWith(QLatin1String("t:"))) {
      // Typed text is shown unchanged, but the marker has to see it to know where the line stands.
      marker.passThrough(text);
      shown += text;
    } else {
      shown += marker.mark(piece.startsWith(QLatin1String("o:")) ? COutputLineMarker::StandardOutput
                                                                 : COutputLineMarker::StandardError,
                           text);
    }
  }
  QCOMPARE(shown, console);
}

ZARNIK_TEST_MAIN(TestOutputLineMarker)
#include "tst_outputlinemarker.moc"
