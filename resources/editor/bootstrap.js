// Start-up script of the editor page: creates the editor and the functions
// the host calls. What it needs of Ace's internals is in zarnik-page.js
// (zarnikAce). The file's path and the theme are the host's start-up
// values (zarnikBootValues), set before it runs.
window.onresize = function () {
  var el = document.getElementById('editor');
  el.style.left = '0px';
  el.style.width = document.documentElement.clientWidth + 'px';
  el.style.height = document.documentElement.clientHeight + 'px';
  env.split.resize();
};

var uniqueDocId;
var modelist = ace.require('ace/ext/modelist');
var filePath = window.zarnikBoot.filePath;
var mode = modelist.getModeForPath(filePath).mode;
var theme = window.zarnikBoot.theme;
var UndoManager = ace.require('ace/undomanager').UndoManager;
var inlineEnv = { editor: null, split: null, running: false, destroy: function () {} };
var Split = ace.require('ace/split').Split;
var container = document.getElementById('editor');
var split = new Split(container, theme, 1);
var editor = split.getEditor(0);
var LineWidgets = ace.require('ace/line_widgets').LineWidgets;
var Editor = ace.require('ace/editor').Editor;
var Renderer = ace.require('ace/virtual_renderer').VirtualRenderer;
var dom = ace.require('ace/lib/dom');

editor.session.setUndoManager(new UndoManager());
editor.setOptions({
  enableBasicAutocompletion: true,
  enableSnippets: true,
  enableLiveAutocompletion: true,
  enableEmmet: true
});
// A text too long for the syntax worker is coming (zarnikTextComing): the
// mode starts none.
editor.session.setUseWorker(!(window.zarnikTextLength > window.zarnikWorkerLimit));
editor.session.setMode(mode);
editor.setOption('wrap', true);
inlineEnv.split = split;
window.env = inlineEnv;
// The editor takes the keys when the page gets the focus; a page loaded
// behind other documents never asks the window for it.
window.addEventListener('focus', function () {
  if (!document.activeElement || document.activeElement === document.body)
    editor.focus();
});

// A long text comes in numbered pieces, the last one through zarnikTextLast.
// A transfer that lost a piece (cut short, or begun on a page since lost)
// sets nothing.
var zarnikPieces = { transfer: 0, parts: [] };
function zarnikTextPiece(transfer, index, piece) {
  if (zarnikPieces.transfer !== transfer)
    zarnikPieces = { transfer: transfer, parts: [] };
  if (zarnikPieces.parts && zarnikPieces.parts.length === index)
    zarnikPieces.parts.push(piece);
  else
    zarnikPieces.parts = null;
  return true;
}
function zarnikTextLast(transfer, index, piece, revision) {
  var parts = zarnikPieces.transfer === transfer ? zarnikPieces.parts : null;
  zarnikPieces = { transfer: 0, parts: [] };
  if (!parts || parts.length !== index)
    throw new Error('pieces of the text are missing');
  if (!stillAt(revision))
    return false;
  parts.push(piece);
  // The host keeps this text: the change tracking tells it "transfer N is
  // the text now" instead of sending the whole text back.
  window.zarnikReplacingWith = transfer;
  try {
    setContent(parts.join(''));
  } finally {
    window.zarnikReplacingWith = 0;
  }
  return true;
}

// A text a job took (at undo `revision`) and gives back changed replaces the
// text only if nothing changed it meanwhile.
function stillAt(revision) {
  return revision === undefined || revision < 0 || editor.session.getUndoManager().getRevision() === revision;
}

function setContent(text, revision) {
  if (!stillAt(revision))
    return false;
  // Very long texts are edited without the background syntax worker, and
  // coloured only as far as they are seen.
  var limit = window.zarnikWorkerLimit || 1000000;
  var long = text.length > limit;
  var session = editor.session;
  session.setUseWorker(!long);
  if (long)
    zarnikAce.colourOnlyWhatIsSeen(editor, session);
  // A long text is laid out for soft wrap once, at the width it ends up
  // with. Laid out as it came in, every line would be laid out again when
  // the gutter widens for the line numbers, and again when the scroll bar
  // comes.
  var wrapOnce = long && session.getUseWrapMode();
  var fixedGutter = false;
  if (wrapOnce) {
    session.setUseWrapMode(false);
    fixedGutter = zarnikAce.fixGutterWidth(editor, true); // sized for the last line number, as with wrap
  }
  // Until the text next changes, the tokenizer's first pass runs at once and
  // the caret rests early (see the page's set-up).
  var doc = session.getDocument();
  if (session.$zarnikTextChanged)
    doc.off('change', session.$zarnikTextChanged);
  zarnikAce.markTextSetWhole(editor, session, true);
  editor.setValue(text);
  editor.clearSelection();
  session.$zarnikTextChanged = function () {
    doc.off('change', session.$zarnikTextChanged);
    session.$zarnikTextChanged = null;
    zarnikAce.markTextSetWhole(editor, session, false);
  };
  doc.on('change', session.$zarnikTextChanged);
  if (wrapOnce) {
    editor.renderer.updateFull(true);
    editor.renderer.adjustWrapLimit(); // not followed while wrap is off
    zarnikAce.fixGutterWidth(editor, fixedGutter);
    session.setUseWrapMode(true);
  }
  return true;
}

function setTheme(name) {
  editor.setTheme(name);
  return true;
}

function executeEditorCommand(command) {
  editor.execCommand(command);
}

// The inline editor: a second editor on the same document, shown in a line
// widget under the cursor's row.
inlineEnv.running = false;
editor.commands.addCommand({
  name: 'openInlineEditor',
  bindKey: 'null',
  exec: function (ed) {
    inlineEnv.running = true;
    var session = ed.session;
    var row = ed.getCursorPosition().row;
    var inlineEditor = new Editor(new Renderer());
    var cloned = zarnikAce.cloneSession(inlineEnv.split, session);
    inlineEnv.editor = inlineEditor;

    if (session.lineWidgets && session.lineWidgets[row]) {
      session.lineWidgets[row].destroy();
      return;
    }

    var el = dom.createElement('div');
    var widget = { row: row, fixedWidth: true, el: el, editor: inlineEditor };
    if (!session.widgetManager) {
      session.widgetManager = new LineWidgets(session);
      session.widgetManager.attach(ed);
    }
    inlineEditor.container.style.height = (inlineEditor.renderer.lineHeight * 10) + 'px';
    el.appendChild(inlineEditor.container);
    el.style.position = 'absolute';
    el.style.zIndex = '4';
    el.style.borderTop = 'solid orange 12px';
    el.style.borderBottom = 'solid orange 2px';
    inlineEditor.setSession(cloned);
    session.widgetManager.addLineWidget(widget);

    var keyHandler = {
      handleKeyboard: function (data, hashId, keyString) {
        if (hashId === 0 && keyString === 'esc') {
          inlineEnv.destroy();
          return { command: 'null' };
        }
      }
    };
    ed.keyBinding.addKeyboardHandler(keyHandler);
    inlineEditor.keyBinding.addKeyboardHandler(keyHandler);

    inlineEnv.destroy = widget.destroy = function () {
      ed.keyBinding.removeKeyboardHandler(keyHandler);
      session.widgetManager.removeLineWidget(widget);
    };
    inlineEditor.setTheme('ace/theme/solarized_light');
  }
});

window.define = ace.define;
window.require = ace.require;
