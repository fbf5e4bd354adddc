// ctest-labels: slow
// The Debian package: cpack builds it from this build folder; it holds the
// installed files under /usr, names the libraries it runs on in Depends,
// and apt accepts it.
#include "common/testenv.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// Builds the package once and then questions the resulting .deb with outside tools. QtTest calls
// initTestCase first; it leaves the file's path in m_deb, which the other slots read, and if it
// fails they don't run. Each outside program goes through run(), which reduces it to an exit code
// and its text, so a test can check the code and show the text on failure. The listing and
// dependency tests take one expectation per data row.
const QString kAppId = QStringLiteral(ZARNIK_APP_ID);

// An exitCode of -1 stands for a run that gave no usable code: it timed out, did not start or
// crashed.
struct Run
{
  int exitCode = -1;
  QString output;
};

Run run(const QString &program, const QStringList &arguments, int timeoutMs = 120000)
{
  QProcess process;
  // Error output joins the normal output, so a failed check can print what the tool complained
  // about.
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(program, arguments);
  Run result;
  if (!process.waitForFinished(timeoutMs)) {
    // The killed process is waited for, so that it has ended before its QProcess is destroyed.
    process.kill();
    process.waitForFinished();
    result.output = QStringLiteral("timed out");
    return result;
  }
  // exitCode() means something only after a normal exit; a crash becomes -1 and so can't pass for
  // 0.
  result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  result.output = QString::fromLocal8Bit(process.readAll());
  return result;
}

} // namespace

class TestPackage : public QObject
{
  Q_OBJECT

private slots:
  void initTestCase()
  {
    QVERIFY(m_out.isValid());
    // -B sends the package to the temporary directory, so the build folder gathers no old .deb
    // files that the search below could pick up. Packing gets 400 s instead of the default 120.
    const Run cpack = run(QStringLiteral(ZARNIK_CPACK_COMMAND),
                          {QStringLiteral("--config"), QStringLiteral(ZARNIK_BUILD_DIR "/CPackConfig.cmake"),
                           QStringLiteral("-B"), m_out.path()},
                          400000);
    QVERIFY2(cpack.exitCode == 0, qPrintable(cpack.output));
    const QStringList debs = QDir(m_out.path()).entryList({QStringLiteral("zarnik-edit_*.deb")}, QDir::Files);
    QCOMPARE(debs.size(), 1);
    m_deb = m_out.filePath(debs.first());
  }

  void package_holdsTheInstalledFiles_data()
  {
    QTest::addColumn<QString>("path");
    QTest::newRow("executable") << "./usr/bin/zarnik-edit";
    QTest::newRow("CGI helper") << "./usr/libexec/zarnik/zarnik-cgi-exec";
    QTest::newRow("recorder's encoder") << "./usr/lib/zarnik/zarnik-wmv.so";
    QTest::newRow("editor page") << "./usr/share/zarnik/scripts/index.html";
    QTest::newRow("command pictures") << "./usr/share/zarnik/icons/device-floppy.svg";
    QTest::newRow("runtime configuration") << "./usr/share/zarnik/xmlconfig/runtime_config.xml";
    QTest::newRow("desktop entry") << QStringLiteral("./usr/share/applications/%1.desktop").arg(kAppId);
    QTest::newRow("metainfo") << QStringLiteral("./usr/share/metainfo/%1.metainfo.xml").arg(kAppId);
    QTest::newRow("application icon")
      << QStringLiteral("./usr/share/icons/hicolor/scalable/apps/%1.svg").arg(kAppId);
    QTest::newRow("copyright") << "./usr/share/doc/zarnik-edit/copyright";
  }
  void package_holdsTheInstalledFiles()
  {
    QFETCH(QString, path);
    // This function runs once for each data row; the first row stores the listing and the later
    // ones reuse it.
    if (m_contents.isEmpty()) {
      const Run list = run(QStringLiteral("dpkg-deb"), {QStringLiteral("--contents"), m_deb});
      QCOMPARE(list.exitCode, 0);
      m_contents = list.output;
    }
    // The path ends its line in the listing, so the blank before and the newline after force a
    // whole match: ./usr/bin/zarnik-edit is not satisfied by ./usr/bin/zarnik-edit-extra.
    QVERIFY2(m_contents.contains(QLatin1Char(' ') + path + QLatin1Char('\n')), qPrintable(path));
  }

  void package_dependsOnItsRuntime_data()
  {
    QTest::addColumn<QString>("package");
    // From the linked libraries.
    QTest::newRow("qt widgets") << "libqt6widgets6";
    QTest::newRow("web engine") << "libqt6webenginewidgets6";
    QTest::newRow("svg") << "libqt6svg6";
    QTest::newRow("civetweb") << "libcivetweb1";
    // The check looks for a substring, so a name without its version suffix, as here, also matches
    // a package such as libtinyxml2-10.
    QTest::newRow("tinyxml2") << "libtinyxml2";
    QTest::newRow("ffmpeg") << "libavcodec";
    QTest::newRow("libc") << "libc6";
    QTest::newRow("simdjson") << "libsimdjson";
    // Loaded at run time.
    QTest::newRow("web engine process") << "libqt6webenginecore6-bin";
    QTest::newRow("x11 platform plugin") << "qt6-qpa-plugins";
    QTest::newRow("monospace font") << "fonts-dejavu-core";
    QTest::newRow("find in folder's engine") << "ripgrep";
  }
  void package_dependsOnItsRuntime()
  {
    QFETCH(QString, package);
    const Run depends = run(QStringLiteral("dpkg-deb"), {QStringLiteral("--field"), m_deb, QStringLiteral("Depends")});
    QCOMPARE(depends.exitCode, 0);
    QVERIFY2(depends.output.contains(package), qPrintable(depends.output));
  }

  // The long description: its lines as written, each continuation line
  // starting with a blank and nothing stray.
  void package_descriptionIsClean()
  {
    const Run field = run(QStringLiteral("dpkg-deb"), {QStringLiteral("--field"), m_deb, QStringLiteral("Description")});
    QCOMPARE(field.exitCode, 0);
    // Without trimmed() the closing newline would add an empty fourth line to the split.
    const QStringList lines = field.output.trimmed().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines.at(0), QStringLiteral("source code editor and small web development workbench"));
    QVERIFY2(lines.at(1).startsWith(QLatin1String(" Edits source code")), qPrintable(lines.at(1)));
    QVERIFY2(lines.at(2).startsWith(QLatin1String(" interpreter with")), qPrintable(lines.at(2)));
    // CMake separates list items with semicolons, so one in the text suggests a list got into it
    // unjoined.
    QVERIFY2(!field.output.contains(QLatin1Char(';')), qPrintable(field.output));
  }

  // The copyright file names the program's terms and each bundled library's
  // licence, in the machine-readable form.
  void package_copyrightCoversTheLibraries()
  {
    QTemporaryDir root;
    QCOMPARE(run(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), m_deb, root.path()}).exitCode, 0);
    QFile file(root.filePath(QStringLiteral("usr/share/doc/zarnik-edit/copyright")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    QVERIFY(text.startsWith(QLatin1String("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n")));
    for (const char *expected : {"Files: *\nCopyright: Torvane Labs\nLicense: proprietary\n",
                                 "Copyright: 2010, Ajax.org B.V.\nLicense: BSD-3-Clause\n",
                                 "Files: share/zarnik/scripts/lib/beautify*.js\n", "Files: share/zarnik/scripts/lib/emmet.js\n",
                                 "Files: share/zarnik/icons/*\n", "\n Permission is hereby granted"})
      QVERIFY2(text.contains(QString::fromUtf8(expected)), expected);
    // Licence texts are continuation lines: none starts in column one.
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString &line : lines) {
      // A line passes as a field ("License: MIT"), as empty, or as a continuation starting with a
      // blank. "Permission is hereby" in column one fails, since no colon follows its first word.
      static const QRegularExpression field(QStringLiteral("^([A-Za-z-]+: |$| )"));
      QVERIFY2(field.match(line).hasMatch(), qPrintable(line));
    }
  }

  void package_acceptedByApt()
  {
    // A simulation: it checks that every dependency can be met here.
    const Run apt = run(QStringLiteral("apt-get"), {QStringLiteral("install"), QStringLiteral("--simulate"),
                                                    QStringLiteral("--no-install-recommends"), m_deb});
    QVERIFY2(apt.exitCode == 0, qPrintable(apt.output));
  }

private:
  // Owns the directory m_deb lies in, so it must live as long as the tests do.
  QTemporaryDir m_out;
  QString m_deb;
  QString m_contents;
};

ZARNIK_TEST_MAIN(TestPackage)
#include "tst_package.moc"
