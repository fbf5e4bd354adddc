#pragma once
// ContentLanguage: the language of a file whose name gives none, told by a
// few well-known names without extension (Makefile.am, Containerfile,
// Jenkinsfile, .zshrc...) or by what the file says about itself:
//   - a "#!" line naming an interpreter (sh, bash, python, perl, ruby, node,
//     php, lua, tclsh and their versioned names, also through "env" and
//     "env -S"),
//   - "<?php", "<?xml" or "<!DOCTYPE html" at the start,
//   - an Emacs mode line ("-*- mode: python -*-", "-*- ruby -*-") on the first
//     line, or a vim mode line ("vim: set ft=perl :") on the first or last.
// The editor page knows names by their extension; the host asks here when
// the page found none (its mode "text").
//
// Pure functions; any thread.

#include <QString>

namespace ContentLanguage {

// The mode id (a mode id of LanguageTable) that `fileName` (a bare name or
// a path) and the file's first and last lines give, or empty when they give
// none. The name wins over the lines; a name ending in ".txt" asks for Text
// and gives empty. Lines are without their line end; a leading byte-order
// mark is ignored.
QString modeIdFor(const QString &fileName, const QString &firstLine, const QString &lastLine = QString());

// The same for a whole text: its first line and its last line that is not
// blank are read.
QString modeIdForText(const QString &fileName, const QString &text);

// The mode id of an interpreter's name as a "#!" line gives it ("python3.11",
// "/usr/bin/perl", "nodejs"), or empty.
QString modeIdForInterpreter(const QString &program);

} // namespace ContentLanguage
