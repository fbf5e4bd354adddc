// The language of a file whose name gives none: well-known names, "#!" lines
// (directly and through env), markup starts and mode lines.
#include "common/testenv.h"
#include "core/contentlanguage.h"
#include "core/languagetable.h"

#include <QTest>

// Gives ContentLanguage::modeIdFor a file name with a first and a last line and checks the mode id
// it returns, where an empty id means that no language was recognised. The rows also fix the order
// of the sources: the name beats the lines, and the first line beats the last. The second pair of
// functions passes a whole text to modeIdForText under a name that says nothing, and so checks how
// the two lines are picked out of it.
class TestContentLanguage : public QObject
{
  Q_OBJECT

private slots:
  void modeIdFor_data();
  void modeIdFor();
  void modeIdForText_readsFirstAndLastLine_data();
  void modeIdForText_readsFirstAndLastLine();
};

void TestContentLanguage::modeIdFor_data()
{
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("first");
  QTest::addColumn<QString>("last");
  QTest::addColumn<QString>("modeId");

  // Interpreters, directly and versioned.
  QTest::newRow("sh") << "build" << "#!/bin/sh" << "" << "sh";
  QTest::newRow("bash with option") << "build" << "#!/bin/bash -eu" << "" << "sh";
  QTest::newRow("dash") << "x" << "#! /bin/dash" << "" << "sh";
  QTest::newRow("python3") << "tool" << "#!/usr/bin/python3" << "" << "python";
  // The folder, the version and the option all drop away: "/usr/local/bin/python3.11 -u" comes
  // down to "python".
  QTest::newRow("python3.11") << "tool" << "#!/usr/local/bin/python3.11 -u" << "" << "python";
  QTest::newRow("perl -w") << "report" << "#!/usr/bin/perl -w" << "" << "perl";
  QTest::newRow("ruby") << "task" << "#!/usr/bin/ruby" << "" << "ruby";
  QTest::newRow("node") << "serve" << "#!/usr/bin/node" << "" << "javascript";
  QTest::newRow("php") << "page" << "#!/usr/bin/php" << "" << "php";
  QTest::newRow("lua5.4") << "conf" << "#!/usr/bin/lua5.4" << "" << "lua";
  QTest::newRow("tclsh8.6") << "gui" << "#!/usr/bin/tclsh8.6" << "" << "tcl";
  QTest::newRow("make -f") << "rules" << "#!/usr/bin/make -f" << "" << "makefile";
  // Through env: options, variables and -S.
  QTest::newRow("env python3") << "tool" << "#!/usr/bin/env python3" << "" << "python";
  // After -S the next word is the interpreter, and "-u" is then python's own option, not env's.
  QTest::newRow("env -S") << "tool" << "#!/usr/bin/env -S python3 -u" << "" << "python";
  // Here the interpreter is glued to the option, so the rest of the word "-Snode" has to be read
  // as a command.
  QTest::newRow("env -Snode") << "tool" << "#!/usr/bin/env -Snode --harmony" << "" << "javascript";
  // Both "-i" and the assignment "LANG=C" are stepped over before "perl" is found.
  QTest::newRow("env -i VAR=1") << "tool" << "#!/usr/bin/env -i LANG=C perl" << "" << "perl";
  // Unlike -i, -u takes an argument. If HOME were not skipped along with it, HOME would pass for
  // the interpreter.
  QTest::newRow("env -u NAME") << "tool" << "#!/usr/bin/env -u HOME ruby" << "" << "ruby";
  QTest::newRow("env alone") << "tool" << "#!/usr/bin/env" << "" << "";
  QTest::newRow("unknown interpreter") << "tool" << "#!/usr/bin/fish" << "" << "";
  // The blank between "#" and "!" makes this an ordinary comment.
  QTest::newRow("not a shebang") << "notes" << "# !/bin/sh" << "" << "";
  // Markup.
  QTest::newRow("<?php") << "index" << "<?php echo 1;" << "" << "php";
  QTest::newRow("<?xml") << "feed" << "<?xml version=\"1.0\"?>" << "" << "xml";
  QTest::newRow("doctype") << "page" << "<!DOCTYPE html>" << "" << "html";
  QTest::newRow("doctype lower case") << "page" << "  <!doctype html>" << "" << "html";
  // The mark is one character in front of "<?php", so a plain test of how the line starts would
  // miss the markup.
  QTest::newRow("byte-order mark") << "page" << QString(QChar(0xFEFF)) + QStringLiteral("<?php") << "" << "php";
  // Mode lines.
  QTest::newRow("emacs mode:") << "conf" << "# -*- mode: python -*-" << "" << "python";
  // The mode is one of several entries parted by semicolons and need not come first.
  QTest::newRow("emacs with coding") << "conf" << "# -*- coding: utf-8; mode: ruby -*-" << "" << "ruby";
  // Without a "mode:" entry the whole text between the markers is the mode name, and emacs-lisp is
  // translated to the id "lisp".
  QTest::newRow("emacs bare") << "conf" << ";; -*- emacs-lisp -*-" << "" << "lisp";
  QTest::newRow("emacs shell-script") << "conf" << "# -*- shell-script -*-" << "" << "sh";
  // An entry with a colon is a variable, so "coding: utf-8" must not be taken for a bare mode
  // name.
  QTest::newRow("emacs no mode") << "conf" << "# -*- coding: utf-8 -*-" << "" << "";
  QTest::newRow("vim first line") << "conf" << "# vim: set ft=perl :" << "" << "perl";
  // The last line gets its turn because "x = 1" says nothing about the language.
  QTest::newRow("vim last line") << "conf" << "x = 1" << "// vim: filetype=javascript" << "javascript";
  QTest::newRow("vi syntax=") << "conf" << "" << "# vi: syntax=sh ts=4" << "sh";
  // The editor's type name is not the mode id: "cpp" becomes "c_cpp". The colon after it closes
  // the "set" form and is not part of the name.
  QTest::newRow("vim600:") << "conf" << "" << "/* vim600: set ft=cpp: */" << "c_cpp";
  QTest::newRow("vim without ft") << "conf" << "# vim: set ts=4 sw=4 :" << "" << "";
  // An unknown type gives an empty id and is not passed through as it stands.
  QTest::newRow("vim unknown ft") << "conf" << "# vim: ft=nosuchthing" << "" << "";
  // The marker has to begin a word, so the "vi:" inside "movi:" does not count.
  QTest::newRow("word ending in vi:") << "conf" << "see movi: ft=perl" << "" << "";
  QTest::newRow("first line wins") << "conf" << "#!/bin/sh" << "# vim: ft=perl" << "sh";
  // Names without extension, which win over the lines.
  QTest::newRow("Makefile.am") << "Makefile.am" << "" << "" << "makefile";
  QTest::newRow("Dockerfile") << "/src/Dockerfile" << "FROM debian" << "" << "dockerfile";
  QTest::newRow("Dockerfile.dev") << "Dockerfile.dev" << "" << "" << "dockerfile";
  QTest::newRow("Containerfile") << "Containerfile" << "" << "" << "dockerfile";
  QTest::newRow("Jenkinsfile") << "Jenkinsfile" << "" << "" << "groovy";
  QTest::newRow("Vagrantfile") << "Vagrantfile" << "" << "" << "ruby";
  QTest::newRow(".zshrc") << "/home/u/.zshrc" << "" << "" << "sh";
  QTest::newRow("PKGBUILD") << "PKGBUILD" << "" << "" << "sh";
  QTest::newRow("name over line") << "Makefile" << "#!/usr/bin/env python3" << "" << "makefile";
  // A backslash parts folders too, whatever platform the test runs on.
  QTest::newRow("Windows path") << "C:\\src\\Jenkinsfile" << "" << "" << "groovy";
  // A name that asks for Text keeps it; nothing said gives nothing.
  QTest::newRow(".txt") << "notes.txt" << "#!/bin/sh" << "" << "";
  QTest::newRow("nothing") << "README" << "Read me first." << "The end." << "";
  QTest::newRow("empty") << "" << "" << "" << "";
}

void TestContentLanguage::modeIdFor()
{
  QFETCH(QString, name);
  QFETCH(QString, first);
  QFETCH(QString, last);
  QFETCH(QString, modeId);
  QCOMPARE(ContentLanguage::modeIdFor(name, first, last), modeId);
  // What the page is asked to show is a mode it has.
  QVERIFY(modeId.isEmpty() || LanguageTable::FindName(modeId));
}

void TestContentLanguage::modeIdForText_readsFirstAndLastLine_data()
{
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("modeId");
  // The carriage return must go with the line end, or the interpreter would read as "sh" plus a
  // stray character.
  QTest::newRow("shebang, CR LF") << "#!/bin/sh\r\necho hi\r\n" << "sh";
  QTest::newRow("one line, no end") << "#!/usr/bin/env perl" << "perl";
  // Blank lines at the end are passed over, the one made of two spaces included, so the vim line
  // counts as the last.
  QTest::newRow("vim line, blank lines after") << "a = 1\n\n# vim: ft=python\n\n  \n" << "python";
  // The last line is "b = 2", and a mode line between the first and the last is not looked at.
  QTest::newRow("vim line in the middle") << "a = 1\n# vim: ft=python\nb = 2\n" << "";
  QTest::newRow("empty") << "" << "";
  QTest::newRow("only blank lines") << "\n\n\n" << "";
}

void TestContentLanguage::modeIdForText_readsFirstAndLastLine()
{
  QFETCH(QString, text);
  QFETCH(QString, modeId);
  QCOMPARE(ContentLanguage::modeIdForText(QStringLiteral("file"), text), modeId);
}

ZARNIK_TEST_MAIN(TestContentLanguage)
#include "tst_contentlanguage.moc"
