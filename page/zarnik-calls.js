// The page functions the host calls, by name, with JSON values (the table of
// messages is src/editor/pageprotocol.h). The channel (zarnik-shim.js) runs
// only these, and reports zarnikProtocolVersion when the page is ready: the
// host refuses a page of another version. Functions that the start-up
// scripts or the other page scripts define are listed by name and looked up
// when called, since those scripts run later.
(function () {
  'use strict';

  window.zarnikProtocolVersion = 2;

  // The start-up values of the bootstrap script: the file's path and the theme.
  window.zarnikBoot = { filePath: '', theme: '' };

  var editCommands = {
    undo: function () { editor.undo(); },
    redo: function () { editor.redo(); },
    foldSelection: function () { if (editor.getSelectedText().length > 0) { editor.session.toggleFold(); } },
    unfoldSelection: function () { editor.session.toggleFold(); },
    foldAll: function () { editor.session.foldAll(); },
    unfoldAll: function () { editor.session.unfold(); },
    toggleComments: function () { editor.toggleCommentLines(); },
    toggleBlockComments: function () { editor.toggleBlockComment(); },
    makeUpperCase: function () { editor.toUpperCase(); },
    makeLowerCase: function () { editor.toLowerCase(); },
    indent: function () { editor.blockIndent(); },
    outdent: function () { editor.blockOutdent(); },
    openInlineEditor: function () { if (inlineEnv.running === false) editor.execCommand('openInlineEditor'); },
    findNext: function () { editor.findNext(); }
  };

  var beautifiers = { html: 'html_beautify', js: 'js_beautify', css: 'css_beautify' };

  // Blanks are added to the lines from the cursor's row on that are shorter
  // than `column`, so that a text inserted there lines up.
  function padLinesTo(column) {
    var lines = editor.session.doc.getAllLines().length;
    for (var i = editor.getCursorPosition().row; i < lines; i++) {
      var length = editor.session.getLine(i).length;
      if (length < column)
        editor.session.insert({ row: i, column: length }, new Array(column - length + 1).join(' '));
    }
    return lines;
  }

  var calls = {
    // --- load, restore, return
    zarnikBootValues: function (filePath, theme) {
      window.zarnikBoot = { filePath: String(filePath), theme: String(theme) };
      return true;
    },
    // One of the host's fixed start-up scripts, run in the page's global scope.
    zarnikRunStartupScript: function (text) {
      (0, eval)(String(text));
      return true;
    },
    // A page made ahead started for no file: it takes the file's path and
    // mode, and the theme when it changed since (else "").
    zarnikAdoptFile: function (path, theme) {
      filePath = String(path);
      mode = modelist.getModeForPath(filePath).mode;
      editor.session.setMode(mode);
      if (theme)
        editor.setTheme(String(theme));
      return true;
    },
    zarnikMode: function () { return mode; },
    zarnikResetUndo: function () {
      editor.getSession().getUndoManager().reset();
      return true;
    },
    zarnikSetFilePath: function (path) {
      filePath = String(path);
      return true;
    },
    zarnikSetDocId: function (id) {
      uniqueDocId = id;
      return true;
    },
    zarnikFocusIfShown: function () {
      if (document.hasFocus())
        editor.focus();
      return true;
    },
    // Edit > Line Endings: the page keeps every break as LF, so the step
    // changes no text; it is an undo entry of its own (zarnik-page.js).
    zarnikChangeLineEnd: function (from, to) {
      var undo = editor.session.getUndoManager();
      undo.startNewGroup();
      undo.add({ action: 'zarnikLineEnd', from: String(from), to: String(to) }, false, editor.session);
      undo.startNewGroup();
      return true;
    },
    // --- language, theme, options
    zarnikDetectMode: function (path) {
      var list = ace.require('ace/ext/modelist');
      mode = list.getModeForPath(String(path)).mode;
      editor.session.setMode(mode);
      return mode;
    },
    zarnikSetMode: function (modePath) {
      editor.session.setMode(String(modePath));
      return true;
    },
    zarnikSetOption: function (name, value) {
      var options = {};
      options[name] = value;
      editor.setOptions(options);
      return true;
    },
    // --- editing
    zarnikEdit: function (name) {
      var run = Object.prototype.hasOwnProperty.call(editCommands, name) ? editCommands[name] : null;
      if (!run)
        throw new Error('no such editing command: ' + name);
      run();
      return true;
    },
    zarnikDocumentCommand: function (command) {
      document.execCommand(String(command), false, null);
      return true;
    },
    zarnikCloseInlineEditor: function () {
      if (inlineEnv.running)
        inlineEnv.destroy();
      inlineEnv.running = false;
      return true;
    },
    zarnikAppendText: function (text) {
      var session = editor.session;
      session.insert({ row: session.getLength(), column: 0 }, String(text));
      return true;
    },
    zarnikInsertAtCursor: function (text) {
      editor.session.insert(editor.getCursorPosition(), String(text));
      return true;
    },
    // `text` on every line from the cursor's to the last: at the cursor's
    // column (shorter lines padded with blanks), or at each line's end.
    zarnikInsertTextOnLines: function (text, atCursorColumn) {
      text = String(text);
      if (atCursorColumn) {
        var column = editor.getCursorPosition().column;
        var lines = padLinesTo(column);
        for (var i = editor.getCursorPosition().row; i < lines; i++)
          editor.session.insert({ row: i, column: column }, text);
      } else {
        var count = editor.session.doc.getAllLines().length;
        for (var j = editor.getCursorPosition().row; j < count; j++)
          editor.session.insert({ row: j, column: editor.session.getLine(j).length }, text);
      }
      return true;
    },
    // start, start + step, ... zero-padded to `width` digits (0: 2) at the
    // cursor's column on the lines from the cursor's to the last.
    zarnikInsertNumbersOnLines: function (start, step, width) {
      var size = width || 2;
      var column = editor.getCursorPosition().column;
      var lines = padLinesTo(column);
      for (var i = editor.getCursorPosition().row; i < lines; i++) {
        var number = String(start);
        while (number.length < size)
          number = '0' + number;
        editor.session.insert({ row: i, column: column }, number);
        start += step;
      }
      return true;
    },
    zarnikGoToLine: function (line, column) {
      editor.resize(true);
      editor.scrollToLine(line, true, true, function () {});
      editor.gotoLine(line, column, true);
      return true;
    },
    // A page moved while hidden scrolls with the wrong height: it brings its
    // caret into view when it is next shown.
    zarnikRevealCursorWhenShown: function () {
      window.zarnikRevealCursor = true;
      return true;
    },
    // The first line is trimmed so that its leading blanks do not set the
    // indentation of the whole result.
    zarnikBeautify: function (kind) {
      var formatter = Object.prototype.hasOwnProperty.call(beautifiers, kind) ? window[beautifiers[kind]] : null;
      if (typeof formatter !== 'function')
        throw new Error('no such formatter: ' + kind);
      var lines = editor.getValue().split(/\n/);
      lines[0] = lines[0].trim();
      editor.setValue(formatter(lines.join('\n')));
      return true;
    },
    // --- search and preview
    zarnikFindAll: function (options) {
      hyper.listAllSearch(options);
      return true;
    },
    // The matches replaced, then the replacements listed.
    zarnikReplaceAll: function (options) {
      zarnikAce.setReplacement(editor, options.replacement);
      hyper.replaceAllInFile(options);
      options.needle = options.replacement;
      hyper.listAllSearch(options);
      return true;
    },
    zarnikGoToResult: function (line, column) {
      editor.focus();
      editor.navigateFileEnd();
      editor.scrollToLine(50, true, true, function () {});
      editor.gotoLine(line, column, true);
      return true;
    },
    // Opens the preview window, or reuses it (one the user closed is opened
    // anew), then points it at `address` unless that is empty.
    zarnikOpenPreview: function (address) {
      if (typeof window.logWindow !== 'object' || !window.logWindow || window.logWindow.closed)
        window.logWindow = window.open();
      if (address && window.logWindow)
        window.logWindow.location.href = String(address);
      return true;
    }
  };

  // Defined by the other page scripts and the start-up scripts.
  ['zarnikTextComing', 'zarnikSessionState', 'zarnikRestoreSessionState', 'zarnikStartTracking',
   'zarnikFlushChanges', 'zarnikSnapshot', 'zarnikTextAt', 'zarnikMarkClean', 'setContent', 'zarnikTextPiece',
   'zarnikTextLast', 'setTheme', 'executeEditorCommand'].forEach(function (name) {
    calls[name] = function () { return window[name].apply(window, arguments); };
  });

  window.zarnikCalls = calls;
})();
