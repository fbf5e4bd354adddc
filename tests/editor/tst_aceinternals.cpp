// ctest-labels: web
// Each use the page makes of Ace's internals (private members, undocumented
// behaviour), checked against the pinned Ace version in the real page: a
// newer Ace that renames a member or changes what it does fails here, by
// name, instead of slowing or breaking the editor quietly. And those uses
// stay in one file: the page set-up (zarnik-page.js), the long-line layout
// apart (zarnik-longlines.js).
#include "common/testenv.h"

#include "core/appfolder.h"
#include "editor/codeeditor.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

namespace {

// Runs short JavaScript probes in a real editor page to see whether Ace's internals still behave
// as the page's scripts expect, and scans those scripts for private names that have no check. Each
// row of kUses pairs a probe with the private members it answers for. One test sends the probes to
// the page loaded in initTestCase; an empty answer passes, and other text says what differs. The
// other test works on the script texts alone: it collects names written as .$name and compares
// them with the members column. A new private member in the set-up scripts therefore needs an
// entry here too.
constexpr int kLoadTimeout = 60000;

// A row is plain data: three pointers to string literals, which live as long as the program, so
// nothing has to be freed. The name and the probe feed use_behavesAsExpected, the members feed
// uses_inOneFile_eachChecked. Neither test compares the two columns, so whoever adds a name to the
// members also has to write the look at it into the probe by hand.
struct Use
{
  // Becomes the tag of the data row in Qt Test: a failure is reported under it, and one use can be
  // run alone by giving it after the test function's name.
  const char *name;
  // Written without spaces, as the split at the commas does not trim: "$a, $b" would give " $b",
  // which equals no name found in a script. The dollar sign is part of the name. An empty string
  // is for a use that adds no private name to the list.
  const char *members; // the private members it covers, comma-separated
  const char *probe;   // a function body: '' when Ace behaves as the use expects, else what differs
};

// One row per use, in the order of zarnik-page.js.
const Use kUses[] = {
  {"caret handed to the host while it rests",
   "$updateOpacity,$updateCursors,$cursorLayer",
   R"JS(
     var Cursor = ace.require('ace/layer/cursor').Cursor;
     var c = editor.renderer.$cursorLayer;
     if (!(c instanceof Cursor)) return 'the renderer has no cursor layer';
     if (typeof Cursor.prototype.$updateOpacity !== 'function') return 'no $updateOpacity';
     if (typeof c.$updateCursors !== 'function') return 'no bound $updateCursors';
     if (!Array.isArray(c.cursors) || c.cursors.length < 1) return 'no list of carets';
     if (typeof c.isBlinking !== 'boolean' || typeof c.isVisible !== 'boolean') return 'no blinking or visible flags';
     if (typeof c.overwrite !== 'boolean') return 'no overwrite flag';
     if (typeof c.blinkInterval !== 'number') return 'no blink interval';
     if (!(c.cursor instanceof HTMLElement) || !c.element.contains(c.cursor)) return 'the caret is not an element of the layer';
     var scroller = c.element.parentNode && c.element.parentNode.parentNode;
     if (!scroller || !scroller.classList.contains('ace_scroller')) return 'the layer is not two levels under the scroller';
     // A blink step off ($updateCursors, bound to $updateOpacity as the
     // layer was made) hands the caret over.
     var told = [], tell = window.zarnikHostCaret, was = [c.isVisible, c.isBlinking, c.$zarnikResting];
     window.zarnikHostCaret = function (caret) { told.push(caret); };
     c.isVisible = true; c.isBlinking = true; c.$zarnikResting = false;
     try { c.$updateCursors(false); } finally {
       window.zarnikHostCaret = tell;
       c.isVisible = was[0]; c.isBlinking = was[1]; c.$zarnikResting = was[2];
       c.$updateCursors(true);
     }
     return told.length === 1 ? '' : 'a blink step off told the host ' + told.length + ' times';
   )JS"},
  {"blink by timers, not by an endless animation",
   "",
   R"JS(
     var dom = ace.require('ace/lib/dom');
     if (dom.HAS_CSS_ANIMATION !== false) return 'HAS_CSS_ANIMATION is not off';
     var c = editor.renderer.$cursorLayer;
     var was = [c.isVisible, c.isBlinking];
     c.isVisible = true; c.isBlinking = true;
     try {
       c.restartTimer();
       if (!c.intervalId) return 'restartTimer started no interval';
       if (c.element.classList.contains('ace_animate_blinking')) return 'the caret blinks by CSS animation';
     } finally {
       c.isVisible = was[0]; c.isBlinking = was[1];
       c.restartTimer();
     }
     return '';
   )JS"},
  {"Emmet's core read when a mode needs it",
   "",
   R"JS(
     var emmet = ace.require('ace/ext/emmet');
     if (typeof emmet.load !== 'function' || typeof emmet.setCore !== 'function') return 'no load or setCore';
     if (typeof emmet.runEmmetCommand !== 'function' && typeof emmet.commands !== 'object') return 'no Emmet commands';
     return '';
   )JS"},
  {"soft wrap: lines too short to break take no tokens",
   "$updateWrapData,$computeWrapSplits,$getDisplayTokens,$wrapData,$wrapLimit,$foldData",
   R"JS(
     var EditSession = ace.require('ace/edit_session').EditSession;
     var lines = ['short', new Array(30).join('word '), '\tx\ty\tz', new Array(25).join('\u4e00'), '', 'exactly twenty chars'];
     var s = new EditSession(lines.join('\n'));
     s.setUseWrapMode(true);
     s.adjustWrapLimit(20);
     if (s.$wrapLimit !== 20) return 'adjustWrapLimit did not set $wrapLimit';
     if (!Array.isArray(s.$foldData)) return 'no $foldData';
     s.$updateWrapData(0, s.getLength() - 1);
     for (var row = 0; row < lines.length; row++) {
       var expected = s.$computeWrapSplits(s.$getDisplayTokens(lines[row]), s.$wrapLimit, s.getTabSize());
       var got = s.$wrapData[row];
       if (!Array.isArray(got) || got.join(',') !== expected.join(',') || (got.indent || 0) !== (expected.indent || 0))
         return 'row ' + row + ' breaks at [' + got + '], Ace at [' + expected + ']';
     }
     return '';
   )JS"},
  {"right-to-left looked for line by line",
   "$bidiHandler",
   R"JS(
     var EditSession = ace.require('ace/edit_session').EditSession;
     var BidiHandler = ace.require('ace/bidihandler').BidiHandler;
     if (typeof BidiHandler.prototype.onChange !== 'function') return 'no onChange';
     var many = [];
     for (var i = 0; i < 1200; i++) many.push('x');
     var plain = new EditSession('');
     plain.insert({ row: 0, column: 0 }, many.join('\n'));
     if (!(plain.$bidiHandler instanceof BidiHandler)) return 'the session has no $bidiHandler';
     if (plain.$bidiHandler.seenBidi) return 'right-to-left seen in a plain text';
     many[600] = '\u05e9\u05dc\u05d5\u05dd';
     var hebrew = new EditSession('');
     hebrew.insert({ row: 0, column: 0 }, many.join('\n'));
     if (hebrew.$bidiHandler.seenBidi !== true) return 'right-to-left not seen';
     if (!('currentRow' in hebrew.$bidiHandler)) return 'no currentRow';
     return '';
   )JS"},
  {"word completion from words kept between openings (zarnik-words.js)",
   "",
   R"JS(
     var completer = ace.require('ace/autocomplete/text_completer');
     var Document = ace.require('ace/document').Document;
     var EditSession = ace.require('ace/edit_session').EditSession;
     // Ace's completer, given a document of its own, answers at once with the
     // words the page keeps for a session of the same text: its separators
     // and its scores are the page's.
     var text = ['  alpha-beta $gamma caf\u00e9 alpha', '', 'alp;delta \u65e5\u672c x_y  '];
     var key = function (list) {
       return list.map(function (w) { return w.value + ':' + w.score + ':' + w.meta; }).sort().join(' ');
     };
     for (var row = 0; row < text.length; row++) {
       for (var column = 0; column <= text[row].length; column += 3) {
         var split = null, kept = null, pos = { row: row, column: column };
         completer.getCompletions(editor, new Document(text), pos, '', function (error, list) { split = list; });
         if (!split) return 'no answer at once';
         completer.getCompletions(editor, new EditSession(text.join('\n')), pos, '',
                                  function (error, list) { kept = list; });
         if (key(split) !== key(kept)) return 'at ' + row + ':' + column + ' Ace gives ' + key(split);
       }
     }
     return '';
   )JS"},
  {"the tokenizer's first pass at once after a text is set whole",
   "$worker",
   R"JS(
     var BackgroundTokenizer = ace.require('ace/background_tokenizer').BackgroundTokenizer;
     var EditSession = ace.require('ace/edit_session').EditSession;
     var s = new EditSession('a\nb');
     var bg = s.bgTokenizer;
     if (!(bg instanceof BackgroundTokenizer)) return 'the session has no bgTokenizer';
     if (typeof bg.$worker !== 'function') return 'no $worker';
     bg.stop();
     bg.start(0);
     var timer = bg.running;
     bg.stop();
     return timer ? '' : 'start() set no timer in running';
   )JS"},
  {"a long text coloured only as far as it is seen",
   "$tokenizeRow",
   R"JS(
     var EditSession = ace.require('ace/edit_session').EditSession;
     var rows = [];
     for (var i = 0; i < 500; i++) rows.push('row ' + i);
     var s = new EditSession(rows.join('\n'));
     var bg = s.bgTokenizer;
     bg.stop();
     if (!Array.isArray(bg.lines) || typeof bg.currentLine !== 'number') return 'no lines or currentLine';
     if (typeof bg.$tokenizeRow !== 'function' || typeof bg.fireUpdateEvent !== 'function') return 'no $tokenizeRow or fireUpdateEvent';
     if (bg.doc !== s.getDocument()) return 'doc is not the session\'s document';
     var updated = null;
     s.on('tokenizerUpdate', function (e) { updated = e.data; });
     zarnikAce.colourOnlyWhatIsSeen(editor, s);
     bg.running = 1;
     bg.$worker();
     if (!bg.lines[0] || !bg.lines[99]) return 'the rows in view were not tokenized';
     if (bg.lines[200]) return 'rows far below were tokenized';
     return updated && updated.first === 0 && updated.last === 99 ? '' : 'update event: ' + JSON.stringify(updated);
   )JS"},
  {"the syntax worker rested and woken",
   "$stopWorker,$startWorker,$worker,$createWorkerFromOldConfig,$sendDeltaQueue",
   R"JS(
     var EditSession = ace.require('ace/edit_session').EditSession;
     var WorkerClient = ace.require('ace/worker/worker_client').WorkerClient;
     if (typeof EditSession.prototype.$stopWorker !== 'function' || typeof EditSession.prototype.$startWorker !== 'function')
       return 'no $stopWorker or $startWorker';
     var p = WorkerClient.prototype;
     // A worker that ends tells it ("terminate", on which modes clear their
     // marks: the page keeps them while the worker rests).
     if (String(p.terminate).indexOf('"terminate"') < 0) return 'terminate does not signal "terminate"';
     if (typeof p.$createWorkerFromOldConfig !== 'function' || typeof p.attachToDocument !== 'function'
         || typeof p.$sendDeltaQueue !== 'function' || typeof p.call !== 'function')
       return 'the worker client lacks a member';
     // Changes are held in deltaQueue and sent by $sendDeltaQueue, bound in the constructor.
     if (String(p.$sendDeltaQueue).indexOf('this.deltaQueue') < 0) return '$sendDeltaQueue does not read deltaQueue';
     if (String(WorkerClient).indexOf('this.changeListener.bind(this)') < 0
         || String(WorkerClient).indexOf('this.$sendDeltaQueue.bind(this)') < 0)
       return 'the constructor does not bind changeListener and $sendDeltaQueue';
     return '';
   )JS"},
  {"a frozen page's tokens let go, its rows' end states kept",
   "$tokenizeRow",
   R"JS(
     var EditSession = ace.require('ace/edit_session').EditSession;
     var Tokenizer = ace.require('ace/tokenizer').Tokenizer;
     // Rows inside a comment that starts rows above: their colours come
     // from the state the rows before them ended in.
     var s = new EditSession('var a = 1;\n/* one\n   two\n   three */\nvar b = 2;\n');
     var bg = s.bgTokenizer;
     bg.setTokenizer(new Tokenizer({
       start: [{token: 'comment', regex: '/\\*', next: 'comment'}, {token: 'text', regex: '[^/]+|/'}],
       comment: [{token: 'comment', regex: '\\*/', next: 'start'}, {defaultToken: 'comment'}]
     }));
     bg.stop();
     var before = [];
     for (var row = 0; row < s.getLength(); row++) before.push(JSON.stringify(s.getTokens(row)));
     if (!Array.isArray(bg.lines) || !Array.isArray(bg.states) || !bg.lines[2]) return 'no lines or states';
     zarnikAce.dropTokens(s);
     if (bg.lines.some(function (tokens) { return tokens; })) return 'tokens kept';
     if (before[2].indexOf('"comment"') < 0) return 'the comment\'s second row is not a comment';
     for (row = before.length - 1; row >= 0; row--)
       if (JSON.stringify(s.getTokens(row)) !== before[row]) return 'row ' + row + ' coloured differently: ' + JSON.stringify(s.getTokens(row));
     return typeof bg.$tokenizeRow === 'function' ? '' : 'no $tokenizeRow';
   )JS"},
  {"the live completion popup after the typed key's frame",
   "$liveAutocompletionThreshold,$init,$getLongestRenderedLine,$updatePopupPosition",
   R"JS(
     var Autocomplete = ace.require('ace/autocomplete').Autocomplete;
     var util = ace.require('ace/autocomplete/util');
     var a = new Autocomplete();
     if (typeof Autocomplete.prototype.showPopup !== 'function') return 'no showPopup';
     if (a.autoShown !== false) return 'autoShown is not a flag';
     var t = a.changeTimer;
     if (!t || typeof t.schedule !== 'function' || typeof t.cancel !== 'function' || typeof t.call !== 'function')
       return 'changeTimer is not a delayed call';
     if (typeof editor.$liveAutocompletionThreshold !== 'number') return 'no $liveAutocompletionThreshold';
     if (typeof util.getCompletionPrefix !== 'function' || typeof util.triggerAutocomplete !== 'function')
       return 'no completion prefix helpers';
     if (typeof editor.textInput.getElement !== 'function') return 'no text input element';
     a.editor = editor;
     var popup = a.$init();
     if (!popup || typeof popup.hide !== 'function' || typeof popup.tryShow !== 'function' || !popup.container)
       return '$init gives no popup with hide, tryShow and a container';
     // The popup's rows are not measured: the content is as wide as what the
     // renderer's longest rendered line gives.
     var VirtualRenderer = ace.require('ace/virtual_renderer').VirtualRenderer;
     if (typeof VirtualRenderer.prototype.$getLongestRenderedLine !== 'function'
         || String(VirtualRenderer.prototype.$updateContentTransformAndSize).indexOf('$getLongestRenderedLine') < 0)
       return 'the content width does not come from $getLongestRenderedLine';
     if (popup.renderer.$getLongestRenderedLine() !== 0) return 'the popup measures its rows';
     // Placing: the popup's timer is bound to the placing method as the
     // completer is made (after the page's set-up wrapped it).
     if (typeof Autocomplete.prototype.$updatePopupPosition !== 'function'
         || String(Autocomplete).indexOf('this.$updatePopupPosition.bind(this)') < 0)
       return 'the opening does not place the popup through $updatePopupPosition';
     // Hovering off again adds no marker; the rows are what setData was given.
     var markers = Object.keys(popup.session.getMarkers(false)).length;
     popup.setSelectOnHover(false);
     if (Object.keys(popup.session.getMarkers(false)).length !== markers) return 'hovering off added a marker';
     popup.setData([{ value: 'one' }, { value: 'two' }], 'o');
     popup.setData([{ value: 'one' }, { value: 'two' }], 'o');
     if (popup.data.length !== 2 || popup.getRow() !== 0 || popup.filterText !== 'o'
         || popup.session.getLength() !== 2 || popup.session.getLine(1) !== 'two')
       return 'setData does not give the popup its rows';
     popup.hide();
     var hidden = popup.container.style.visibility === 'hidden' || popup.container.style.display === 'none';
     a.destroy && a.destroy();
     return hidden ? '' : 'a hidden popup is still shown';
   )JS"},
  {"the caret placed without measuring on plain lines",
   "$hasCssTransforms,$bidiHandler",
   R"JS(
     var FontMetrics = ace.require('ace/layer/font_metrics').FontMetrics;
     var fm = editor.renderer.$fontMetrics;
     if (!(fm instanceof FontMetrics)) return 'the renderer has no font metrics';
     if (fm.renderer !== editor.renderer || !fm.config) return 'the metrics know no renderer or config';
     editor.renderer.setOption('hasCssTransforms', true);
     var transforms = editor.renderer.$hasCssTransforms;
     editor.renderer.setOption('hasCssTransforms', false);
     if (transforms !== true || editor.renderer.$hasCssTransforms) return 'the option does not set $hasCssTransforms';
     if (typeof editor.session.$bidiHandler.isBidiRow !== 'function') return 'no isBidiRow';
     editor.setValue('plain\tline  of ascii = 42;', -1);
     editor.renderer.updateFull(true);
     var line = fm.$findElementForScreenRow(0);
     if (!line) return 'the first row is not drawn';
     for (var column = 0; column <= 24; column++) {
       var measured = fm.$measureLineToColumn(line, column);
       var computed = fm.textWidth(0, column);
       if (Math.abs(measured - computed) > 0.5)
         return 'column ' + column + ': measured ' + measured + ', computed ' + computed;
     }
     return '';
   )JS"},
  {"without wrapping, plain lines counted in columns for the text's width",
   "$getLongestRenderedLine,$hasCssTransforms,$textLayer,$lines",
   R"JS(
     var renderer = editor.renderer;
     var cells = renderer.$textLayer && renderer.$textLayer.$lines && renderer.$textLayer.$lines.cells;
     if (!Array.isArray(cells)) return 'no cells of drawn lines';
     if (String(renderer.$updateContentTransformAndSize).indexOf('$getLongestRenderedLine') < 0)
       return 'the content width does not come from $getLongestRenderedLine';
     editor.setOption('wrap', false);
     editor.setValue('plain\tline  of ascii = 42;\nshort', -1);
     renderer.updateFull(true);
     var drawn = renderer.$textLayer.$lines.cells;
     var ok = drawn.length >= 2 && drawn[0].row === 0 && drawn[0].element instanceof HTMLElement
       && drawn[0].element.parentNode === renderer.$textLayer.element;
     editor.setOption('wrap', true);
     return ok ? '' : 'the drawn lines are not cells with a row and an element of the text layer';
   )JS"},
  {"the session's state kept while the page is put away",
   "$undoStack,$redoStack,$rev,$maxRev,$redoStackBaseRev,$breakpoints,$modeId",
   R"JS(
     var session = editor.session, undo = session.getUndoManager();
     editor.setValue('one', -1);
     undo.reset();
     session.insert({ row: 0, column: 3 }, ' two');
     undo.startNewGroup();
     session.insert({ row: 0, column: 7 }, ' three');
     undo.startNewGroup();
     undo.markClean();
     editor.undo();
     if (!Array.isArray(undo.$undoStack) || !Array.isArray(undo.$redoStack)) return 'no undo or redo stack';
     if (typeof undo.$rev !== 'number' || typeof undo.$maxRev !== 'number') return 'no $rev or $maxRev';
     if (!('$redoStackBaseRev' in undo) || !('mark' in undo)) return 'no $redoStackBaseRev or mark';
     if (typeof session.$breakpoints !== 'object' || typeof session.$modeId !== 'string') return 'no $breakpoints or $modeId';
     var state = zarnikSessionState();
     var text = editor.getValue();
     editor.setValue(text, -1);
     session.getUndoManager().reset();
     zarnikRestoreSessionState(state);
     undo = session.getUndoManager();
     if (undo.isClean()) return 'clean away from the mark';
     editor.redo();
     if (editor.getValue() !== 'one two three' || !undo.isClean()) return 'redo gave ' + JSON.stringify(editor.getValue());
     editor.undo();
     editor.undo();
     if (editor.getValue() !== 'one') return 'undo gave ' + JSON.stringify(editor.getValue());
     undo.reset();
     return '';
   )JS"},
  {"text set whole: tokenizer and caret marked until the next change",
   "$cursorLayer",
   R"JS(
     var BackgroundTokenizer = ace.require('ace/background_tokenizer').BackgroundTokenizer;
     if (!(editor.session.bgTokenizer instanceof BackgroundTokenizer)) return 'no bgTokenizer';
     zarnikAce.markTextSetWhole(editor, editor.session, true);
     var marked = editor.session.bgTokenizer.$zarnikTextSet && editor.renderer.$cursorLayer.$zarnikTextSet;
     zarnikAce.markTextSetWhole(editor, editor.session, false);
     return marked ? '' : 'not marked';
   )JS"},
  {"the gutter sized once for a long text",
   "$gutterLayer,$fixedWidth",
   R"JS(
     var Gutter = ace.require('ace/layer/gutter').Gutter;
     var gutter = editor.renderer.$gutterLayer;
     if (!(gutter instanceof Gutter)) return 'no gutter layer';
     if (typeof gutter.$fixedWidth !== 'boolean') return 'no $fixedWidth';
     // A fixed gutter is sized for the last line number, not the ones shown.
     if (String(Gutter.prototype.update).indexOf('$fixedWidth') < 0
         && String(Gutter.prototype.$renderer || '').indexOf('$fixedWidth') < 0
         && String(Gutter.prototype.$updateGutterWidth).indexOf('$fixedWidth') < 0)
       return 'the gutter does not read $fixedWidth';
     var was = zarnikAce.fixGutterWidth(editor, true);
     var now = gutter.$fixedWidth;
     zarnikAce.fixGutterWidth(editor, was);
     return now === true && gutter.$fixedWidth === was ? '' : 'not set and put back';
   )JS"},
  {"the inline editor's second session on the same document",
   "$cloneSession",
   R"JS(
     var split = window.env.split;
     if (typeof split.$cloneSession !== 'function') return 'no $cloneSession';
     var clone = zarnikAce.cloneSession(split, editor.session);
     return clone.getDocument() === editor.session.getDocument() && clone !== editor.session ? '' : 'not a session on the same document';
   )JS"},
  {"the search's options and the replacement field",
   "$search",
   R"JS(
     var Search = ace.require('ace/search').Search;
     if (!(editor.$search instanceof Search)) return 'the editor has no $search';
     zarnikAce.setSearchOptions(editor, { needle: 'zq', caseSensitive: true });
     var options = editor.$search.getOptions();
     if (options.needle !== 'zq' || options.caseSensitive !== true) return 'options not set: ' + JSON.stringify(options);
     if (!editor.searchBox || !editor.searchBox.replaceInput) return 'the search box has no replaceInput';
     zarnikAce.setReplacement(editor, 'with');
     if (zarnikAce.replacement(editor) !== 'with') return 'replacement not kept';
     if (typeof editor.searchBox.replaceAll !== 'function') return 'the search box cannot replace all';
     return '';
   )JS"},
  {"line-end conversions as steps of the undo history",
   "",
   R"JS(
     var EditSession = ace.require('ace/edit_session').EditSession;
     var UndoManager = ace.require('ace/undomanager').UndoManager;
     var s = new EditSession('one');
     var undo = new UndoManager();
     s.setUndoManager(undo);
     s.insert({ row: 0, column: 3 }, ' two');
     undo.startNewGroup();
     // An entry of the page's own kind stands in the history as a group of its own.
     undo.add({ action: 'zarnikLineEnd', from: 'LF', to: 'CRLF' }, false, s);
     undo.startNewGroup();
     var told = [], tell = window.zarnikLineEndTaken;
     window.zarnikLineEndTaken = function (style) { told.push(style); };
     try {
       undo.undo(s);
       if (told.join() !== 'LF' || s.getValue() !== 'one two') return 'the first undo: ' + told + ', ' + JSON.stringify(s.getValue());
       undo.undo(s);
       if (s.getValue() !== 'one') return 'the second undo left ' + JSON.stringify(s.getValue());
       undo.redo(s);
       undo.redo(s);
       if (told.join() !== 'LF,CRLF' || s.getValue() !== 'one two') return 'redo: ' + told + ', ' + JSON.stringify(s.getValue());
     } finally {
       window.zarnikLineEndTaken = tell;
     }
     return '';
   )JS"},
  // The long-line layout (zarnik-longlines.js) patches the text layer, the
  // renderer, the session and the search at many points: each member it
  // reaches is still where it looks for it.
  {"the long-line layout's members",
   "$brackets,$computeLayerConfig,$computeWidth,$createLineElement,$editor,$findElementForScreenRow,"
   "$getStringScreenWidth,$hasCssTransforms,$isMultilineSearch,$lines,$modified,$multiLineForward,$options,"
   "$pixelToColumn,$renderLine,$renderToken,$resetRowCache,$search,$setFolding,$size,$tokenizeRow,"
   "$updateInternalDataOnChange,$updateWrapData,$useWrapMode,$wrap,$wrapData,$wrapLimit",
   R"JS(
     var session = editor.session, renderer = editor.renderer;
     editor.setValue('a (b) c', -1);
     renderer.updateFull(true);
     var places = [editor, session, renderer, renderer.$textLayer, renderer.$gutterLayer, renderer.$markerBack,
                   renderer.$markerFront, renderer.$cursorLayer, renderer.$fontMetrics, session.bgTokenizer,
                   editor.$search, session.getDocument(),
                   ace.require('ace/edit_session').EditSession.prototype,
                   ace.require('ace/virtual_renderer').VirtualRenderer.prototype,
                   ace.require('ace/layer/text').Text.prototype,
                   ace.require('ace/search').Search.prototype];
     var wanted = ['$brackets', '$computeLayerConfig', '$computeWidth', '$createLineElement', '$editor',
                   '$findElementForScreenRow', '$getStringScreenWidth', '$isMultilineSearch', '$lines', '$modified',
                   '$multiLineForward', '$options', '$pixelToColumn', '$renderLine', '$renderToken', '$resetRowCache',
                   '$setFolding', '$size', '$updateInternalDataOnChange', '$useWrapMode', '$wrap'];
     var missing = wanted.filter(function (m) {
       return !places.some(function (place) { return place && m in place; });
     });
     return missing.length ? 'not found: ' + missing.join(' ') : '';
   )JS"},
};

// The private members ("$name", not the page's own "$zarnik...") a script uses.
QSet<QString> privateMembers(const QString &script)
{
  // Matches a member reached with a dot: "session.$wrapData[row]" gives "wrapData". A name in
  // brackets and quotes, or a variable that merely starts with a dollar sign, is not found. The
  // pattern does not know JavaScript, so a ".$name" in a comment or a string counts as a use too.
  // Being static, it is compiled once for all the scripts.
  static const QRegularExpression member(QStringLiteral(R"(\.\$([A-Za-z_][A-Za-z0-9_]*))"));
  QSet<QString> found;
  // The loop header has no step because next() in the body moves the iterator on; it has to be
  // called exactly once a round, or matches would be skipped.
  for (auto it = member.globalMatch(script); it.hasNext();) {
    const QString name = it.next().captured(1);
    // The capture leaves out the dollar sign, so the prefix is compared without it and the sign is
    // put back on insertion, to give the spelling used in the members column. "$zarnikResting" is
    // dropped here, "$wrapData" is kept.
    if (!name.startsWith(QLatin1String("zarnik")))
      found.insert(QLatin1Char('$') + name);
  }
  // A set, so a member used fifty times is reported once. It is empty for a script without private
  // members, but equally for an empty text.
  return found;
}

// Gives an empty string both for a file that cannot be opened and for one that is empty. An empty
// text has no private members and would pass the scan unnoticed, so a caller that counts on the
// file being there has to check the text first.
QString readAll(const QString &path)
{
  QFile f(path);
  // Resource paths that begin with ":/" open the same way as files on disk, so one helper serves
  // both. The file is closed when f goes out of scope.
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

// Keeps one editor for the whole run, as loading a page for every probe would be slow. The price
// is that probes see what earlier ones left behind, in the order of kUses, so a probe that passes
// alone can fail in the full run and the other way round.
class TestAceInternals : public QObject
{
  Q_OBJECT

private slots:
  // Qt Test calls this slot once, before the other tests, and runs none of them if it fails. The
  // probes can therefore take a loaded page for granted and need no wait of their own.
  void initTestCase()
  {
    // Window and editor get a real size before they are shown. Several probes read what has been
    // drawn, such as the cells of the text layer or the element of the first screen row, and a
    // view without room would have no rows to show them.
    m_parent.resize(800, 600);
    // The parent widget owns the editor and deletes it with itself, so the test has no delete and
    // must not add one.
    m_editor = new CCodeEditor(&m_parent);
    m_editor->resize(800, 600);
    m_editor->setDocumentTitle(QStringLiteral("Source1"));
    m_parent.show();
    // The page loads while events are handled, so the test waits on a condition instead of
    // blocking. A page that never loads fails here, with one clear cause, and not later in each
    // probe.
    QVERIFY(ZarnikTest::waitFor([this] { return m_editor->isLoaded(); }, kLoadTimeout));
  }

  // One data row for each use, so every probe has its own result: a failed comparison ends only
  // its own row, and the run goes on to the next. After an Ace update a single run thus lists all
  // the uses that broke.
  void use_behavesAsExpected_data()
  {
    QTest::addColumn<QString>("probe");
    // The probe is decoded as UTF-8, the name goes to Qt Test as it is. A use added to kUses is
    // picked up here without further changes.
    for (const Use &use : kUses)
      QTest::newRow(use.name) << QString::fromUtf8(use.probe);
  }
  // Sends one probe to the page and takes the returned text as the verdict. The C++ side knows
  // nothing about the use itself: what is expected stands wholly in the JavaScript, which compares
  // inside the page and returns only a sentence.
  void use_behavesAsExpected()
  {
    QFETCH(QString, probe);
    // The wrapper makes the body a function called on the spot, so its variables do not leak into
    // the page and into later probes. The catch turns an exception, for example a call on a member
    // that is gone, into a text such as "threw: TypeError...", which fails the row with its
    // reason. The closing part follows the probe directly, so a probe must not end in a // comment
    // without a line break after it.
    const QVariant result = ZarnikTest::evalIn(
      m_editor, QStringLiteral("(function () { try {") + probe
                  + QStringLiteral("} catch (e) { return 'threw: ' + e; } })()"));
    // An empty string from the page equals the null QString here, as Qt compares them by content.
    // The probe's answer is the actual value, so the failure message shows the sentence that says
    // what differs.
    QCOMPARE(result.toString(), QString());
  }

  // Every private member the page's scripts use is in the page set-up (or
  // the long-line layout), and each one has its check above.
  void uses_inOneFile_eachChecked()
  {
    // The scripts are read from the program's folder, the copies the program has beside it, so
    // they have to be in place before the test runs.
    const QString scripts = ApplicationFolder() + QStringLiteral("/scripts/");
    // Lists plain file names in this one folder; a script put into a subfolder would not be looked
    // at.
    QStringList others = QDir(scripts).entryList({QStringLiteral("*.js")}, QDir::Files);
    // The two files that may use private members are taken out by name, and whatever is left has
    // to do without. A newly added script thus falls under the strict rule from the start, with
    // nothing to register.
    others.removeAll(QStringLiteral("zarnik-page.js"));
    others.removeAll(QStringLiteral("zarnik-longlines.js"));
    // Guards against an empty list: with a wrong or missing folder the loop below would run zero
    // times and the test would pass without having read a script.
    QVERIFY(others.contains(QStringLiteral("zarnik-shim.js")));
    // The const view keeps the range loop from detaching the Qt list, which would copy it if it
    // were shared.
    for (const QString &name : std::as_const(others)) {
      const QSet<QString> used = privateMembers(readAll(scripts + name));
      // The message names the script and the members found, as in "some.js: $wrapData $lines",
      // since the bare condition would only say that a set was not empty. The cure for a failure
      // is to move the use into the set-up script and give it a row above.
      QVERIFY2(used.isEmpty(), qPrintable(name + QStringLiteral(": ") + QStringList(used.values()).join(QLatin1Char(' '))));
    }
    // These texts are compiled into the program as Qt resources, so the folder listing above
    // cannot find them and they are named one by one. They come under the same rule as the other
    // scripts: no private members at all.
    for (const char *resource : {":/editor/440", ":/editor/441", ":/editor/442"}) {
      const QString text = readAll(QString::fromLatin1(resource));
      // A resource that was renamed or left out of the build reads as empty text, and no private
      // member is ever found in that. Asking for text first makes the missing resource the
      // failure.
      QVERIFY(!text.isEmpty());
      const QSet<QString> used = privateMembers(text);
      QVERIFY2(used.isEmpty(), qPrintable(QString::fromLatin1(resource) + QStringLiteral(": ")
                                          + QStringList(used.values()).join(QLatin1Char(' '))));
    }
    // The union of all the members columns. It does not matter which row names a member, and
    // several may: $bidiHandler stands in two rows and is held once.
    QSet<QString> checked;
    for (const Use &use : kUses)
      for (const QString &m : QString::fromLatin1(use.members).split(QLatin1Char(','), Qt::SkipEmptyParts))
        checked.insert(m);
    // Without its text the set of used names would lose the set-up script's share, and the
    // subtraction below could come out empty for the wrong reason.
    const QString setUp = readAll(scripts + QStringLiteral("zarnik-page.js"));
    QVERIFY(!setUp.isEmpty());
    // Goes one way only: names used minus names checked. If the scripts use $a and $b and the rows
    // list $a and $c, the result is $b, and $c goes unmentioned. A row whose member the scripts
    // have stopped using is therefore not reported and has to be removed by hand.
    const QSet<QString> unchecked =
      (privateMembers(setUp) + privateMembers(readAll(scripts + QStringLiteral("zarnik-longlines.js")))) - checked;
    // Lists every unchecked name at once, so all the missing rows can be written in one go. The
    // order of a QSet is not fixed, so the names may be sorted differently from run to run.
    QVERIFY2(unchecked.isEmpty(), qPrintable(QStringList(unchecked.values()).join(QLatin1Char(' '))));
  }

private:
  // A widget held by value, so it is made together with the test object. Qt allows no widget
  // before the QApplication, hence the application has to exist before this class is constructed.
  QWidget m_parent;
  // Null until initTestCase has run. Only a plain pointer: m_parent owns the editor, and it is
  // gone once m_parent is destroyed.
  CCodeEditor *m_editor = nullptr;
};

// Stands after the class because it needs the complete type. The include below it brings in the
// meta-object code that moc makes for a Q_OBJECT class defined in a .cpp file; without it the test
// would not link.
ZARNIK_TEST_MAIN(TestAceInternals)
#include "tst_aceinternals.moc"
