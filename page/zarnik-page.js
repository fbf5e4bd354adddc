// Page set-up, and the one place of the page's scripts that uses Ace's
// internals (its private members and undocumented behaviour; the long-line
// layout of zarnik-longlines.js apart): tests/editor/tst_aceinternals.cpp
// checks each use against the pinned Ace version. The start-up scripts and
// the page's functions reach the internals they need through zarnikAce, at
// the end.
//
// What it sets up: module paths, the former mode names of the language
// table, Emmet's core read when needed, the caret's blink (handed to the
// host while the caret rests), the size above which Ace's background syntax
// worker stays off, a quicker soft-wrap layout of lines too short to break,
// break lists shared by lines that break alike, the syntax worker at rest
// while the text stays as it last looked at it, a frozen page's tokens let
// go (the rows' end states kept), and no pauses meant for
// typing after a text is set whole, the session's state kept by the host
// while the page is put away, and a typed key's frame first: the live
// completion popup after it, hidden rather than taken out of the layout and
// its rows not measured, the caret and the text's width without measuring
// plain lines, and line-end conversions as steps of the undo history.
(function () {
  'use strict';
  var base = 'ace';
  ace.config.set('basePath', base);
  ace.config.set('modePath', base);
  ace.config.set('themePath', base);
  ace.config.set('workerPath', base);

  // "bro" and "perl6" are the table's ids for the modes Ace now calls zeek and raku.
  var modelist = ace.require('ace/ext/modelist');
  var renamed = { zeek: 'bro', raku: 'perl6' };
  Object.keys(renamed).forEach(function (now) {
    var m = modelist.modesByName[now];
    if (m) {
      m.mode = 'ace/mode/' + renamed[now];
      modelist.modesByName[renamed[now]] = m;
    }
  });

  // Emmet's core ships beside the page (never fetched from elsewhere) and is
  // half a megabyte of script: it is read only when an editor takes a mode
  // Emmet serves (HTML, CSS, PHP...), where Ace asks for it as the mode
  // changes, before the first key. Commands that asked meanwhile run once it
  // is there.
  var emmetExt = ace.require('ace/ext/emmet');
  var emmetCore = { state: 'none', waiting: [] };
  emmetExt.load = function (done) {
    if (emmetCore.state === 'loaded')
      return false; // nothing left to load, as Ace's own loader answers
    if (done)
      emmetCore.waiting.push(done);
    if (emmetCore.state === 'loading')
      return true;
    emmetCore.state = 'loading';
    var script = document.createElement('script');
    script.src = 'lib/emmet.js';
    script.onload = function () {
      emmetCore.state = 'loaded';
      emmetExt.setCore(window.emmet);
      var waiting = emmetCore.waiting;
      emmetCore.waiting = [];
      waiting.forEach(function (run) { run(); });
    };
    script.onerror = function () {
      emmetCore.state = 'none';
      emmetCore.waiting = [];
    };
    document.head.appendChild(script);
    return true;
  };

  // The caret blinks by two timed steps a second. As an endless CSS
  // animation it keeps the compositor drawing frames all the time, even
  // while nothing happens.
  ace.require('ace/lib/dom').HAS_CSS_ANIMATION = false;

  // While the caret rests, the host blinks it over the view: each blink
  // drawn here is a frame of the whole page. After a change the caret shows
  // here as always; at its first step off, the page stops blinking and tells
  // the host where the caret is, or that it is out of sight, where nothing
  // blinks at all. The next change shows it here again and takes it back.
  // Several carets and the overwrite caret blink here as before.
  var Cursor = ace.require('ace/layer/cursor').Cursor;
  var setOpacity = Cursor.prototype.$updateOpacity;
  Cursor.prototype.$updateOpacity = function (visible) {
    setOpacity.call(this, visible);
    var tell = window.zarnikHostCaret;
    if (visible) {
      if (this.$zarnikResting) {
        this.$zarnikResting = false;
        if (tell)
          tell(null);
      }
      return;
    }
    if (!tell || this.$zarnikResting || this.cursors.length !== 1 || this.overwrite || !this.isVisible || !this.isBlinking)
      return;
    var caret = restingCaret(this);
    if (!caret)
      return;
    clearInterval(this.intervalId);
    clearTimeout(this.timeoutId);
    this.$zarnikResting = true;
    tell(caret === OUT_OF_SIGHT ? null : caret);
  };

  // After a text is set whole (a file opened or reloaded), until it next
  // changes, the caret rests a tenth of a second after it last moved instead
  // of at its first step off: the engine goes quiet with the load rather
  // than waking again a moment later to hand the caret over.
  var QUICK_REST_MS = 100;
  var restartTimer = Cursor.prototype.restartTimer;
  Cursor.prototype.restartTimer = function () {
    restartTimer.call(this);
    if (!this.$zarnikTextSet || this.$zarnikResting || !this.isBlinking || !this.blinkInterval || !this.isVisible)
      return; // Ace starts no steps then either
    clearTimeout(this.timeoutId);
    this.timeoutId = setTimeout(this.$updateCursors, QUICK_REST_MS, false);
  };

  var OUT_OF_SIGHT = 'out of sight';

  // [left, top, width, height, red, green, blue, alpha] of the caret's bar
  // in page pixels, cut to the part of the text area that shows;
  // OUT_OF_SIGHT; or null when its look cannot be told.
  function restingCaret(layer) {
    var element = layer.cursor;
    var style = getComputedStyle(element);
    if (style.display === 'none')
      return OUT_OF_SIGHT;
    var width = parseFloat(style.borderLeftWidth) || 0;
    var box = element.getBoundingClientRect();
    var scroller = layer.element.parentNode && layer.element.parentNode.parentNode;
    if (!scroller || !width || !box.height)
      return null;
    var view = scroller.getBoundingClientRect();
    var top = Math.max(box.top, view.top), bottom = Math.min(box.bottom, view.bottom);
    if (bottom <= top || box.left + width <= view.left || box.left >= view.right)
      return OUT_OF_SIGHT;
    if (box.left < view.left || box.left + width > view.right)
      return null;
    var rgba = (style.borderLeftColor.match(/[\d.]+/g) || []).map(Number);
    if (rgba.length < 3)
      return null;
    var alpha = rgba.length > 3 ? rgba[3] : 1;
    if (!alpha)
      return null;
    return [box.left, top, width, bottom - top, rgba[0], rgba[1], rgba[2], alpha];
  }

  // Texts longer than this (UTF-16 units) are edited without the syntax
  // worker: on a 10 MB file it keeps the page busy for half a minute.
  window.zarnikWorkerLimit = 1000000;
  // The host tells the length of the text it is about to set before the
  // editor takes the file's mode: for a text too long for the worker, the
  // mode then starts none.
  window.zarnikTextComing = function (length) {
    window.zarnikTextLength = length;
    if (window.editor)
      window.editor.session.setUseWorker(length <= window.zarnikWorkerLimit);
    return true;
  };

  // With soft wrap on, every change lays out the changed lines: a token per
  // character, then the places to break. A line whose widest possible width
  // (a tab its full size, a character from U+1100 on two columns) fits the
  // wrap limit never breaks, and takes no tokens: on a long text of short
  // lines that is most of the load. Folded lines keep the full way.
  var EditSession = ace.require('ace/edit_session').EditSession;
  var layOut = EditSession.prototype.$updateWrapData;
  EditSession.prototype.$updateWrapData = function (firstRow, lastRow) {
    if (this.$foldData && this.$foldData.length)
      return layOut.call(this, firstRow, lastRow);
    // Lines are read one by one: the list of all lines is a copy, on a
    // long text a copy at every key.
    var doc = this.doc;
    var tabSize = this.getTabSize();
    var wrapData = this.$wrapData;
    var wrapLimit = this.$wrapLimit;
    lastRow = Math.min(lastRow, doc.getLength() - 1);
    for (var row = firstRow; row <= lastRow; row++) {
      var line = doc.getLine(row), width = 0;
      for (var i = 0; i < line.length && width <= wrapLimit; i++) {
        var c = line.charCodeAt(i);
        width += c === 9 ? tabSize - (width % tabSize) : c >= 0x1100 ? 2 : 1;
      }
      wrapData[row] = width <= wrapLimit ? NO_BREAKS
        : sharedBreaks(this.$computeWrapSplits(this.$getDisplayTokens(line), wrapLimit, tabSize));
    }
  };

  // Ace only reads a line's list of breaks once it is made, and most lines
  // of a text break alike: lines that break alike share one list. Each list
  // of its own held some 150 bytes, a quarter of the page's memory on a long
  // text of wrapped lines.
  var NO_BREAKS = [];
  var breakLists = new Map();
  function sharedBreaks(splits) {
    if (!splits.length)
      return NO_BREAKS;
    var key = (splits.indent || 0) + ':' + splits.join(',');
    var shared = breakLists.get(key);
    if (shared)
      return shared;
    if (breakLists.size >= 20000)
      breakLists.clear();
    breakLists.set(key, splits);
    return splits;
  }

  // Ace looks for right-to-left script in an inserted text by joining its
  // lines into one string: on a long text, a copy of the whole that is at
  // once garbage. Its lines are looked at one by one instead.
  var BidiHandler = ace.require('ace/bidihandler').BidiHandler;
  var RIGHT_TO_LEFT = /[\u0590-\u05f4\u0600-\u06ff\u0700-\u08ac\u202B]/;
  var lookForBidi = BidiHandler.prototype.onChange;
  BidiHandler.prototype.onChange = function (delta) {
    if (this.seenBidi || delta.action !== 'insert' || delta.lines.length < 1000)
      return lookForBidi.call(this, delta);
    if (delta.lines.some(function (line) { return RIGHT_TO_LEFT.test(line); })) {
      this.seenBidi = true;
      this.currentRow = null;
    }
  };

  // The background tokenizer colours the text 0.7 s after the last change
  // (a pause in typing), and then redraws the lines it went over. After a
  // text is set whole (a file opened or reloaded) there is nothing to wait
  // for: its first pass runs at once, while the page is busy anyway, rather
  // than waking the engine again once it has gone quiet. The set-up marks
  // the tokenizer until the next change to the text.
  var BackgroundTokenizer = ace.require('ace/background_tokenizer').BackgroundTokenizer;
  var startTokenizer = BackgroundTokenizer.prototype.start;
  BackgroundTokenizer.prototype.start = function (startRow) {
    startTokenizer.call(this, startRow);
    if (this.$zarnikTextSet && this.running) {
      clearTimeout(this.running);
      this.running = setTimeout(this.$worker, 0);
    }
  };

  // The syntax worker is a thread with a script heap of its own, some 10 MB,
  // and it is only needed while the text changes. A few seconds after it has
  // looked at the text as it is, it stops; a page frozen behind another tab
  // stops it at once. Its marks stay in the gutter. The next change on a page
  // shown starts a new one, which reads the whole text and replaces the marks.
  // A text changed while its page was hidden (a search, a replace) is looked
  // at a second after the page is shown again, not within the switch, whose
  // first frames the new worker would slow.
  var WORKER_REST_MS = 3000;
  var WORKER_WAKE_DELAY_MS = 1000;
  var workerRest = 0;
  var resting = false;    // a worker was stopped here, and none runs
  var marksStale = false; // the text changed since the worker last looked
  function restWorker() {
    clearTimeout(workerRest);
    var session = window.editor && window.editor.session;
    if (!session || !session.$worker)
      return;
    // The mode clears the marks as its worker ends: keep them, and spare the
    // gutter a redraw.
    session.clearAnnotations = function () {};
    session.$stopWorker();
    delete session.clearAnnotations;
    resting = true;
  }
  function wakeWorker() {
    var session = window.editor && window.editor.session;
    if (!resting || !marksStale || document.visibilityState !== 'visible' || !session)
      return;
    resting = false;
    if (!session.$worker && session.getUseWorker())
      session.$startWorker();
  }
  function watchChanges(session) {
    session.on('change', function () {
      marksStale = true;
      clearTimeout(workerRest);
      wakeWorker();
    });
  }
  // Rests the worker a while after it reported, if it is still the session's
  // and nothing changed since: a report is what its marks came from.
  function watchReports(session, worker) {
    worker.on('annotate', function () {
      if (session.$worker !== worker)
        return;
      marksStale = false;
      clearTimeout(workerRest);
      workerRest = setTimeout(function () {
        if (!marksStale && session.$worker === worker)
          restWorker();
      }, WORKER_REST_MS);
    });
  }
  // A worker looks at the text once it has rested half a second, so as not
  // to look at every key: the changes are held here until then, and the
  // worker looks as soon as they come. (Left to itself it looked half a
  // second after the first change, and so every half second while the user
  // typed: on a 24 KB script, half the processor time each key cost.) Its
  // first look, at the whole text, need not wait: the file is opened, and
  // the page is busy anyway. The rest is each worker's own (Ace's coffee
  // and xquery workers use a shorter one).
  var WorkerClient = ace.require('ace/worker/worker_client').WorkerClient;
  var ownDelays = { 'ace/mode/coffee_worker': 250, 'ace/mode/xquery_worker': 200 };
  var fromOldConfig = WorkerClient.prototype.$createWorkerFromOldConfig;
  WorkerClient.prototype.$createWorkerFromOldConfig = function (namespaces, module) {
    this.$zarnikDelay = ownDelays[module] || 500;
    return fromOldConfig.apply(this, arguments);
  };
  var attachToDocument = WorkerClient.prototype.attachToDocument;
  WorkerClient.prototype.attachToDocument = function (doc) {
    this.call('setTimeout', [0]);
    attachToDocument.call(this, doc);
  };
  WorkerClient.prototype.changeListener = function (delta) {
    if (!this.deltaQueue)
      this.deltaQueue = [];
    if (delta.action === 'insert')
      this.deltaQueue.push(delta.start, delta.lines);
    else
      this.deltaQueue.push(delta.start, delta.end);
    clearTimeout(this.$zarnikSend);
    this.$zarnikSend = setTimeout(this.$sendDeltaQueue, this.$zarnikDelay || 500);
  };

  // A new mode, or a text too long for a worker, stops the worker and with
  // it its marks: those of one at rest go as well.
  var stopWorker = EditSession.prototype.$stopWorker;
  EditSession.prototype.$stopWorker = function () {
    if (resting && !this.$worker) {
      resting = false;
      this.clearAnnotations();
    }
    stopWorker.call(this);
  };
  var startWorker = EditSession.prototype.$startWorker;
  EditSession.prototype.$startWorker = function () {
    startWorker.call(this);
    if (!this.$worker)
      return;
    if (!this.$zarnikWatched) {
      this.$zarnikWatched = true;
      watchChanges(this);
    }
    watchReports(this, this.$worker);
  };
  document.addEventListener('freeze', restWorker);
  function wakeWorkerSoon() {
    if (resting && marksStale && document.visibilityState === 'visible')
      setTimeout(wakeWorker, WORKER_WAKE_DELAY_MS);
  }
  document.addEventListener('resume', wakeWorkerSoon);
  document.addEventListener('visibilitychange', wakeWorkerSoon);

  // A page frozen behind another tab lets its tokens go: the colours of
  // every row it has coloured, on a 24 KB script a third of what the page
  // keeps in its script heap, and what the engine's collector goes over at
  // each pass while another page of the process is typed in. The state at
  // each row's end stays, so a row drawn again is coloured as before, on
  // demand (a screenful when the page is next drawn).
  function dropTokens(session) {
    var bg = session && session.bgTokenizer;
    if (bg && Array.isArray(bg.lines))
      bg.lines = new Array(bg.lines.length);
  }
  document.addEventListener('freeze', function () {
    dropTokens(window.editor && window.editor.session);
  });

  // Typing. A key's character must reach the screen in the first frame
  // after the key; what else a key sets off waits for that frame to be drawn.
  //
  // The live completion popup is filled and drawn after the frame that
  // shows the typed character: it used to hold that frame back by the time
  // it took to gather the words and lay the popup out. Explicit completion
  // (Ctrl+Space) opens at once as before. A popup still waiting is dropped
  // when another command runs, the mouse is pressed or the editor loses the
  // keyboard; a key typed meanwhile only moves the moment on.
  function afterFrame(run) {
    requestAnimationFrame(function () { setTimeout(run, 0); });
  }
  function frameDeferred(run) {
    var generation = 0, waiting = false;
    return {
      schedule: function () {
        if (waiting)
          return;
        waiting = true;
        var mine = ++generation;
        afterFrame(function () {
          if (mine !== generation)
            return;
          waiting = false;
          run();
        });
      },
      cancel: function () {
        generation++;
        waiting = false;
      },
      isPending: function () { return waiting; }
    };
  }
  var Autocomplete = ace.require('ace/autocomplete').Autocomplete;
  var completionUtil = ace.require('ace/autocomplete/util');
  var showPopup = Autocomplete.prototype.showPopup;
  function deferredOpen(completer) {
    if (completer.$zarnikOpen)
      return completer.$zarnikOpen;
    // Filtering as the prefix grows waited only for a zero timer, which
    // runs before the frame as well.
    var filter = completer.changeTimer;
    var filterLater = frameDeferred(function () { filter.call(); });
    var cancelFilter = filter.cancel;
    filter.schedule = filterLater.schedule;
    filter.cancel = function () {
      filterLater.cancel();
      cancelFilter.call(filter);
    };
    var open = completer.$zarnikOpen = frameDeferred(function () {
      var editor = open.editor;
      open.editor = null;
      if (!editor || !editor.isFocused() || (editor.completer && editor.completer.activated))
        return;
      var cursor = editor.getCursorPosition();
      var before = editor.session.getLine(cursor.row).charAt(cursor.column - 1);
      var prefix = completionUtil.getCompletionPrefix(editor);
      if ((prefix && prefix.length >= editor.$liveAutocompletionThreshold)
          || completionUtil.triggerAutocomplete(editor, before))
        showPopup.call(completer, editor);
    });
    return open;
  }
  Autocomplete.prototype.showPopup = function (editor, options) {
    var open = deferredOpen(this);
    if (!this.autoShown || options) {
      open.cancel();
      return showPopup.call(this, editor, options);
    }
    open.editor = editor;
    if (!editor.$zarnikWatchesOpen) {
      editor.$zarnikWatchesOpen = true;
      var drop = function () {
        if (editor.completer && editor.completer.$zarnikOpen)
          editor.completer.$zarnikOpen.cancel();
      };
      editor.commands.on('afterExec', function (e) {
        if (e.command.name !== 'insertstring' && e.command.name !== 'backspace')
          drop();
      });
      editor.on('blur', drop);
      editor.on('mousedown', drop);
      // Escape runs no command while no popup is open.
      editor.textInput.getElement().addEventListener('keydown', function (e) {
        if (e.keyCode === 27)
          drop();
      }, true);
    }
    open.schedule();
  };

  // What a popup's row shows of its completion.
  function rowsOf(list, filterText) {
    var rows = [filterText || ''];
    for (var i = 0; i < list.length; i++) {
      var d = list[i];
      rows.push(typeof d === 'string' ? d
                : [d.caption || d.value || d.name, d.className || '', d.matchMask || 0, d.meta || '',
                   d.message || ''].join('\u0001'));
    }
    return rows.join('\u0000');
  }
  // Ace places the popup twice as it opens, the second time at once after
  // the first had moved it: reading the editor's place then laid out the
  // page's style again. Placed once in an opening, it stays, unless its
  // theme or font changed meanwhile.
  var openPopup = Autocomplete.prototype.openPopup;
  Autocomplete.prototype.openPopup = function () {
    this.$zarnikPlacedAs = null;
    this.$zarnikOpening = true;
    try {
      return openPopup.apply(this, arguments);
    } finally {
      this.$zarnikOpening = false;
    }
  };
  var placePopup = Autocomplete.prototype.$updatePopupPosition;
  Autocomplete.prototype.$updatePopupPosition = function () {
    if (this.$zarnikOpening) {
      var as = this.popup.getTheme() + ' ' + this.popup.getFontSize();
      if (this.$zarnikPlacedAs === as)
        return;
      this.$zarnikPlacedAs = as;
    }
    return placePopup.apply(this, arguments);
  };

  // A closed popup is hidden, not taken out of the page's layout: shown
  // again (the next letter, often) its editor keeps its size instead of
  // being measured and drawn from nothing, and closing it lays nothing out.
  var initPopup = Autocomplete.prototype.$init;
  Autocomplete.prototype.$init = function () {
    var popup = initPopup.call(this);
    // Its rows fill the popup's width and end in an ellipsis, so measuring
    // each one after every change, as an editor that scrolls sideways must,
    // only cost a layout, and with a scroll bar the measure pushed the
    // rows' right ends under it.
    popup.renderer.$getLongestRenderedLine = function () { return 0; };
    // Each opening gives the popup the editor's theme again; set again, the
    // same theme cost its classes and a forced resize, the popup measured
    // and drawn whole at its next frame. Only a new theme is set.
    var setTheme = popup.setTheme;
    popup.setTheme = function (theme, done) {
      if (theme && theme === this.getTheme() && this.renderer.theme) {
        if (done)
          done();
        return;
      }
      return setTheme.apply(this, arguments);
    };
    // Each opening turns hovering off again, and the pinned Ace adds the
    // hover's marker each time: the popup drew one more marker at every
    // frame for every opening so far. Only a change is passed on (the
    // popup starts with hovering off and its marker added).
    var setSelectOnHover = popup.setSelectOnHover, selectOnHover = false;
    popup.setSelectOnHover = function (on) {
      if (!on === !selectOnHover)
        return;
      selectOnHover = on;
      return setSelectOnHover.call(this, on);
    };
    // Opened again with the rows it shows (the same words, kinds and marked
    // letters), the popup keeps the rows drawn: only its choice goes back to
    // the first row, and it takes the new list.
    var setData = popup.setData, rowsShown = null;
    popup.setData = function (list, filterText) {
      var rows = rowsOf(list || [], filterText);
      if (rows === rowsShown && this.data.length === (list || []).length) {
        this.filterText = filterText || '';
        this.data = list || [];
        this.moveCursorTo(0, 0);
        this.setRow(0);
        return;
      }
      rowsShown = rows;
      return setData.call(this, list, filterText);
    };
    var hide = popup.hide, tryShow = popup.tryShow;
    popup.hide = function () {
      var shown = this.container.style.display !== 'none';
      hide.call(this);
      if (shown) {
        this.container.style.visibility = 'hidden';
        this.container.style.display = '';
      }
    };
    popup.tryShow = function () {
      var shown = tryShow.apply(this, arguments);
      if (shown)
        this.container.style.visibility = '';
      return shown;
    };
    return popup;
  };

  // The caret's place, and the edges of the selection and of highlighted
  // words, were measured with a DOM range at every change: a forced layout
  // of the page, twice for each caret. On a line of printable ASCII and
  // tabs without folds, in the monospace font the page uses, each column is
  // one character wide, as Ace computed it before it measured.
  var FontMetrics = ace.require('ace/layer/font_metrics').FontMetrics;
  var measureWidth = FontMetrics.prototype.textWidth;
  var PLAIN_LINE = /^[\x20-\x7e\t]*$/;
  var PLAIN_LINE_LIMIT = 10000;
  FontMetrics.prototype.textWidth = function (screenRow, screenColumn) {
    var session = this.renderer && this.renderer.session;
    if (session && !this.renderer.$hasCssTransforms && this.config.characterWidth > 0) {
      var row = session.screenToDocumentPosition(screenRow, 0).row;
      var line = session.getLine(row);
      if (line.length <= PLAIN_LINE_LIMIT && !session.getFoldLine(row) && PLAIN_LINE.test(line)
          && !session.$bidiHandler.isBidiRow(screenRow, row))
        return screenColumn * this.config.characterWidth;
    }
    return measureWidth.call(this, screenRow, screenColumn);
  };

  // Without wrapping, the text is as wide as its longest line, which Ace
  // counts in columns and also measured, a range on each line drawn, after
  // every change. A plain line is as wide as its columns: only the others
  // are measured.
  var VirtualRenderer = ace.require('ace/virtual_renderer').VirtualRenderer;
  var measureLongest = VirtualRenderer.prototype.$getLongestRenderedLine;
  var lineRange = document.createRange();
  VirtualRenderer.prototype.$getLongestRenderedLine = function () {
    var session = this.session;
    if (!session || this.$hasCssTransforms || !(this.characterWidth > 0))
      return measureLongest.call(this);
    var cells = this.$textLayer.$lines.cells;
    var widest = 0;
    for (var i = 0; i < cells.length; i++) {
      var row = cells[i].row, line = session.getLine(row), width;
      if (line.length <= PLAIN_LINE_LIMIT && !session.getFoldLine(row) && PLAIN_LINE.test(line)) {
        width = session.documentToScreenColumn(row, line.length) * this.characterWidth;
      } else {
        lineRange.selectNodeContents(cells[i].element);
        width = lineRange.getBoundingClientRect().width;
      }
      widest = Math.max(widest, width);
    }
    return widest;
  };

  // A page that was sent to a line while hidden (behind another tab, or
  // before the window showed) scrolled without knowing its height: once
  // shown, bring the caret into the middle of the view.
  document.addEventListener('visibilitychange', function () {
    if (document.visibilityState !== 'visible' || !window.zarnikRevealCursor || !window.editor)
      return;
    window.zarnikRevealCursor = false;
    requestAnimationFrame(function () {
      window.editor.resize(true);
      window.editor.renderer.scrollCursorIntoView(null, 0.5);
    });
  });
  // A page hidden for long is put away by the host, which keeps its text.
  // What else the user would miss comes back with it: the undo history (and
  // with it the modified flag), the selection, the scroll, the folds, the
  // breakpoints, the mode and the wrap. Folds that deltas removed are left out of the
  // history: they hold the session's own objects.
  var Range = ace.require('ace/range').Range;
  window.zarnikSessionState = function () {
    var session = window.editor.session;
    var undo = session.getUndoManager();
    var plainStack = function (stack) {
      return stack.map(function (group) {
        return group.filter(function (delta) { return delta.action === 'insert' || delta.action === 'remove'; });
      }).filter(function (group) { return group.length > 0; });
    };
    return JSON.stringify({
      undo: plainStack(undo.$undoStack),
      redo: plainStack(undo.$redoStack),
      rev: undo.$rev,
      maxRev: undo.$maxRev,
      redoBaseRev: undo.$redoStackBaseRev,
      mark: undo.mark,
      selection: session.selection.toJSON(),
      folds: session.getAllFolds().map(function (fold) {
        return { start: fold.start, end: fold.end, placeholder: fold.placeholder };
      }),
      breakpoints: Object.keys(session.$breakpoints).map(Number),
      scrollTop: session.getScrollTop(),
      scrollLeft: session.getScrollLeft(),
      mode: session.$modeId,
      wrap: session.getOption('wrap')
    });
  };
  window.zarnikRestoreSessionState = function (json) {
    var state = JSON.parse(json);
    var session = window.editor.session;
    if (state.mode && state.mode !== session.$modeId)
      session.setMode(state.mode);
    session.setOption('wrap', state.wrap);
    var undo = session.getUndoManager();
    undo.reset();
    undo.$undoStack = state.undo;
    undo.$redoStack = state.redo;
    undo.$rev = state.rev;
    undo.$maxRev = state.maxRev;
    undo.$redoStackBaseRev = state.redoBaseRev;
    undo.mark = state.mark;
    state.folds.forEach(function (fold) {
      try {
        session.addFold(fold.placeholder, Range.fromPoints(fold.start, fold.end));
      } catch (e) {
        // a fold that no longer fits is dropped
      }
    });
    session.setBreakpoints(state.breakpoints);
    session.selection.fromJSON(state.selection);
    session.setScrollTop(state.scrollTop);
    session.setScrollLeft(state.scrollLeft);
    return true;
  };

  // Line ends are the host's to write (it saves in the file's style), yet
  // converting them is a step of the undo history like an edit: an entry of
  // its own kind, which Ace's own undo and redo of text pass over, and which
  // tells the host the style to take back or again (zarnikLineEndTaken).
  var undoChanges = EditSession.prototype.undoChanges;
  var redoChanges = EditSession.prototype.redoChanges;
  function lineEndStep(deltas) {
    for (var i = 0; deltas && i < deltas.length; i++) {
      if (deltas[i].action === 'zarnikLineEnd')
        return deltas[i];
    }
    return null;
  }
  function takeLineEnd(deltas, run, style) {
    var step = lineEndStep(deltas);
    if (!step)
      return run();
    if (window.zarnikLineEndTaken)
      window.zarnikLineEndTaken(style(step));
    // The step stands alone in its group: no text, no selection to restore.
    return deltas.length > 1 ? run() : null;
  }
  EditSession.prototype.undoChanges = function (deltas, dontSelect) {
    var session = this;
    return takeLineEnd(deltas, function () { return undoChanges.call(session, deltas, dontSelect); },
                       function (step) { return step.from; });
  };
  EditSession.prototype.redoChanges = function (deltas, dontSelect) {
    var session = this;
    return takeLineEnd(deltas, function () { return redoChanges.call(session, deltas, dontSelect); },
                       function (step) { return step.to; });
  };

  // What the start-up scripts (resources/editor) and the page's functions
  // need of Ace's internals, so that every use of one is in this file.
  //
  // After a text is set whole, until it next changes, the tokenizer's first
  // pass runs at once and the caret rests early (see above).
  function markTextSetWhole(editor, session, set) {
    session.bgTokenizer.$zarnikTextSet = set;
    editor.renderer.$cursorLayer.$zarnikTextSet = set;
  }
  // The background tokenizer colours a whole text after every load and edit:
  // seconds of work on a long one. This one stops a screen past the last row
  // shown; rows beyond are coloured when they are drawn.
  function colourOnlyWhatIsSeen(editor, session) {
    var bg = session.bgTokenizer;
    if (!bg || bg.$zarnikLazy)
      return;
    bg.$zarnikLazy = true;
    bg.$worker = function () {
      if (!bg.running)
        return;
      bg.running = false;
      var shown = editor.session === session ? editor.renderer.getLastVisibleRow() : 0;
      var end = Math.min(bg.doc.getLength(), (shown || 0) + 100);
      var first = bg.currentLine, row = first, last = -1, started = Date.now();
      while (bg.lines[row])
        row++;
      while (row < end) {
        bg.$tokenizeRow(row);
        last = row;
        do {
          row++;
        } while (bg.lines[row]);
        if (Date.now() - started > 20) {
          bg.running = setTimeout(bg.$worker, 20);
          break;
        }
      }
      bg.currentLine = row;
      if (last >= first)
        bg.fireUpdateEvent(first, last);
    };
  }
  window.zarnikAce = {
    markTextSetWhole: markTextSetWhole,
    colourOnlyWhatIsSeen: colourOnlyWhatIsSeen,
    dropTokens: dropTokens,
    // While fixed, the gutter keeps its width instead of following the line
    // numbers shown; returns whether it was fixed before.
    fixGutterWidth: function (editor, fixed) {
      var gutter = editor.renderer.$gutterLayer;
      var was = !!gutter.$fixedWidth;
      gutter.$fixedWidth = fixed;
      return was;
    },
    // A second session on the same document (the inline editor's).
    cloneSession: function (split, session) { return split.$cloneSession(session); },
    // The editor's search: its options set, or read (without the compiled
    // expression).
    setSearchOptions: function (editor, options) { editor.$search.set(options); },
    searchOptions: function (editor) {
      return editor.getLastSearchOptions ? editor.getLastSearchOptions() : editor.$search.getOptions();
    },
    // The replacement field of the search box.
    setReplacement: function (editor, text) { editor.searchBox.replaceInput.value = text; },
    replacement: function (editor) { return editor.searchBox.replaceInput.value; }
  };
})();
