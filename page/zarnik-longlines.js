// Long lines. A line longer than LONG_LINE UTF-16 units (a minified script,
// a stylesheet or a JSON file on one line) costs the page what the part of
// it in view costs, whatever its length, and its end shows like its start:
//   - it is shown wrapped at the window's width, Word Wrap on or off (off,
//     the other lines stay unbroken), and in plain colours;
//   - only the screen rows of it in view, and a screen either side, are
//     drawn; the rows above it are not laid out at all;
//   - the caret, the mouse and the highlights of a search or of the
//     selected word work on the columns in view; a bracket's match is looked
//     for at most LONG_LINE units away; no fold starts on it; word completion
//     takes its words from around the caret.
// The text itself is never cut or changed: editing, selection, search, save
// and undo see the whole line.
//
// Ace 1.45's own limits do not do this: its tokenizer makes tokens of the
// whole line (500-unit pieces after the first 2,000), it lays out and draws
// every screen row of a wrapped line at each change, and its text layer is a
// million pixels tall, so the screen rows of a line past that height (a
// 2.4 MB line wrapped at 50 columns) were never seen: the editor stayed
// blank at the line's end.
//
// The Ace members used here, each with a page test (tests/editor/tst_longlines):
// BackgroundTokenizer $tokenizeRow, lines, states, currentLine; EditSession
// $updateWrapData, $updateInternalDataOnChange, $computeWidth, $wrapData,
// $wrapLimit, $useWrapMode, $wrap, $modified, $resetRowCache, $setFolding,
// getFoldWidget, getFoldWidgetRange, $findOpeningBracket, $findClosingBracket,
// $brackets, $getStringScreenWidth, $options.wrap; VirtualRenderer
// $computeLayerConfig, layerConfig, $size; Text $renderLine, scrollLines,
// $lines, $createLineElement, $renderToken, config; FontMetrics textWidth,
// $pixelToColumn, $findElementForScreenRow, renderer, config, textLayer;
// SearchHighlight update, MAX_RANGES, regExp, cache; the text completer's
// getCompletions.
(function () {
  'use strict';
  var LONG_LINE = 10000;
  // How far from the caret a bracket's match and completion words are looked
  // for on a long line.
  var NEAR_UNITS = LONG_LINE;

  function isLong(line) {
    return line.length > LONG_LINE;
  }

  var EditSession = ace.require('ace/edit_session').EditSession;
  var BackgroundTokenizer = ace.require('ace/background_tokenizer').BackgroundTokenizer;
  var VirtualRenderer = ace.require('ace/virtual_renderer').VirtualRenderer;
  var Text = ace.require('ace/layer/text').Text;
  var FontMetrics = ace.require('ace/layer/font_metrics').FontMetrics;
  var SearchHighlight = ace.require('ace/search_highlight').SearchHighlight;
  var Document = ace.require('ace/document').Document;
  var Range = ace.require('ace/range').Range;
  var lang = ace.require('ace/lib/lang');

  // --- Which lines are long ------------------------------------------------
  // A count kept from the changes: an edit inside one line settles it at
  // once; lines added or removed have it counted again when next asked.
  function longLines(session) {
    var known = session.$zarnikLong;
    if (known && !known.stale)
      return known;
    var lines = session.doc.getAllLines();
    var count = 0, first = -1;
    for (var row = 0; row < lines.length; row++) {
      if (isLong(lines[row])) {
        if (first < 0)
          first = row;
        count++;
      }
    }
    return session.$zarnikLong = { count: count, first: first, stale: false };
  }

  function noteChange(session, delta) {
    var known = session.$zarnikLong;
    if (!known || known.stale)
      return;
    var row = delta.start.row;
    if (delta.end.row !== row) {
      known.stale = true;
      return;
    }
    var now = session.doc.getLine(row).length;
    var changed = delta.end.column - delta.start.column;
    var before = delta.action === 'insert' ? now - changed : now + changed;
    if ((before > LONG_LINE) !== (now > LONG_LINE))
      known.stale = true;
  }

  // For the host: [how many lines are long, the first of them (0-based, -1
  // for none), the length beyond which a line is long].
  window.zarnikLongLines = function () {
    var session = window.editor && window.editor.session;
    if (!session)
      return [0, -1, LONG_LINE];
    var known = longLines(session);
    return [known.count, known.first, LONG_LINE];
  };

  // --- Plain colours ---------------------------------------------------------
  // One token for the whole line, the line's own string: nothing is copied.
  // The state after it is the state before it.
  var tokenizeRow = BackgroundTokenizer.prototype.$tokenizeRow;
  BackgroundTokenizer.prototype.$tokenizeRow = function (row) {
    var line = this.doc.getLine(row);
    if (!isLong(line))
      return tokenizeRow.call(this, row);
    var state = this.states[row - 1];
    if (this.states[row] + '' !== state + '') {
      this.states[row] = state;
      this.lines[row + 1] = null;
      if (this.currentLine > row + 1)
        this.currentLine = row + 1;
    } else if (this.currentLine === row) {
      this.currentLine = row + 1;
    }
    return this.lines[row] = [{ type: 'text', value: line }];
  };

  // --- Wrapped, Word Wrap on or off ----------------------------------------
  // The session's wrap mode is on while Word Wrap is, or while a long line is
  // there; in the second case ("long lines only") the other lines keep no
  // breaks and the width to scroll is theirs.
  var wrapOption = EditSession.prototype.$options.wrap;
  var setWrap = wrapOption.set, getWrap = wrapOption.get;
  var setUseWrapMode = EditSession.prototype.setUseWrapMode;
  wrapOption.set = function (value) {
    setWrap.call(this, value);
    applyWrap(this);
  };
  wrapOption.get = function () {
    return this.$zarnikLongOnly ? 'off' : getWrap.call(this);
  };

  function applyWrap(session) {
    var wanted = !!session.$wrap;
    var longOnly = !wanted && longLines(session).count > 0;
    var was = !!session.$zarnikLongOnly;
    session.$zarnikLongOnly = longOnly;
    if (longOnly)
      session.$zarnikWidths = was ? session.$zarnikWidths : [];
    if (!wanted && session.$useWrapMode !== longOnly) {
      setUseWrapMode.call(session, longOnly);
    } else if (was !== longOnly && session.$useWrapMode) {
      // Wrap stays on; which lines break is what changed.
      session.$modified = true;
      session.$resetRowCache(0);
      session.$updateWrapData(0, session.getLength() - 1);
      session._signal('changeWrapMode');
    }
  }

  // After the change that made a line long, or the last long line short,
  // once the call that made it is over (a text set whole toggles the wrap
  // mode on its own around it).
  function applyWrapSoon(session) {
    if (session.$zarnikWrapSoon)
      return;
    session.$zarnikWrapSoon = true;
    Promise.resolve().then(function () {
      session.$zarnikWrapSoon = false;
      applyWrap(session);
    });
  }

  var updateInternalData = EditSession.prototype.$updateInternalDataOnChange;
  EditSession.prototype.$updateInternalDataOnChange = function (delta) {
    if (this.$zarnikLongOnly && this.$zarnikWidths) {
      // Screen widths of the lines, kept row by row as the non-wrapped mode
      // keeps its own.
      var widths = this.$zarnikWidths, first = delta.start.row, rows = delta.end.row - first;
      if (rows && delta.action === 'remove')
        widths.splice(first, rows);
      else if (rows)
        widths.splice.apply(widths, [first, 0].concat(new Array(rows)));
      widths[first] = null;
      widths[first + (delta.action === 'insert' ? rows : 0)] = null;
    }
    var removedFolds = updateInternalData.call(this, delta);
    var known = this.$zarnikLong;
    var before = known && !known.stale ? known.count : -1;
    noteChange(this, delta);
    // Counted again once the changes of this call are done.
    if (before < 0 || this.$zarnikLong.stale)
      applyWrapSoon(this);
    return removedFolds;
  };

  var computeWidth = EditSession.prototype.$computeWidth;
  EditSession.prototype.$computeWidth = function (force) {
    if (!this.$zarnikLongOnly)
      return computeWidth.call(this, force);
    if (!this.$modified && !force)
      return this.screenWidth;
    this.$modified = false;
    var lines = this.doc.getAllLines(), widths = this.$zarnikWidths;
    var widest = this.$wrapLimit; // what a long line takes
    for (var row = 0; row < lines.length; row++) {
      if (widths[row] == null)
        widths[row] = isLong(lines[row]) ? 0 : this.$getStringScreenWidth(lines[row])[0];
      if (widths[row] > widest)
        widest = widths[row];
    }
    return this.screenWidth = widest;
  };

  // A long line breaks every `limit` screen columns: a tab reaches the next
  // tab stop of its screen row, a wide character takes two columns (Ace's
  // own list of them), a surrogate pair two and stays whole. Between two
  // such characters the breaks follow from the count alone. A line with none
  // keeps its list, which only grows or shrinks at its end.
  var SPECIAL = /[\t\ud800-\udbff\u1100-\u115f\u11a3-\u11a7\u11fa-\u11ff\u2329\u232a\u2e80-\u2e99\u2e9b-\u2ef3\u2f00-\u2fd5\u2ff0-\u2ffb\u3000-\u303e\u3041-\u3096\u3099-\u30ff\u3105-\u312d\u3131-\u318e\u3190-\u31ba\u31c0-\u31e3\u31f0-\u321e\u3220-\u3247\u3250-\u32fe\u3300-\u4dbf\u4e00-\ua48c\ua490-\ua4c6\ua960-\ua97c\uac00-\ud7a3\ud7b0-\ud7c6\ud7cb-\ud7fb\uf900-\ufaff\ufe10-\ufe19\ufe30-\ufe52\ufe54-\ufe66\ufe68-\ufe6b\uff01-\uff60\uffe0-\uffe6]/g;
  function nextSpecial(line, from) {
    SPECIAL.lastIndex = from;
    return SPECIAL.test(line) ? SPECIAL.lastIndex - 1 : line.length;
  }
  function longBreaks(session, line, limit, kept) {
    var length = line.length;
    var next = nextSpecial(line, 0);
    if (next === length) {
      if (!kept || kept.$zarnikPlain !== limit) {
        kept = [];
        kept.indent = 0;
        kept.$zarnikPlain = limit;
      }
      var count = Math.floor((length - 1) / limit);
      while (kept.length > count)
        kept.pop();
      while (kept.length < count)
        kept.push((kept.length + 1) * limit);
      return kept;
    }
    var splits = [], tabSize = session.getTabSize(), column = 0, i = 0;
    splits.indent = 0;
    while (i < length) {
      if (next - i > limit - column) {
        i += limit - column;
        splits.push(i);
        column = 0;
        continue;
      }
      column += next - i;
      i = next;
      if (i >= length)
        break;
      var c = line.charCodeAt(i);
      var high = c >= 0xd800 && c <= 0xdbff, pair = high && i + 1 < length;
      var width = c === 9 ? tabSize - (column % tabSize) : high && !pair ? 1 : 2;
      if (column + width > limit && column > 0) {
        splits.push(i);
        column = 0;
        width = c === 9 ? tabSize : width;
      }
      column += width;
      i += pair ? 2 : 1;
      next = nextSpecial(line, i);
    }
    return splits;
  }

  var NO_BREAKS = [];
  var updateWrapData = EditSession.prototype.$updateWrapData;
  // (Lines are read one by one: the list of all lines is a copy, on a long
  // text a copy at every key.)
  EditSession.prototype.$updateWrapData = function (firstRow, lastRow) {
    var doc = this.doc, wrapData = this.$wrapData;
    lastRow = Math.min(lastRow, doc.getLength() - 1);
    var runStart = -1;
    for (var row = firstRow; row <= lastRow + 1; row++) {
      var line = row <= lastRow ? doc.getLine(row) : '';
      var own = row <= lastRow && (isLong(line) || this.$zarnikLongOnly) && !this.getFoldLine(row);
      if (row <= lastRow && !own) {
        if (runStart < 0)
          runStart = row;
        continue;
      }
      if (runStart >= 0) {
        updateWrapData.call(this, runStart, row - 1);
        runStart = -1;
      }
      if (row > lastRow)
        break;
      wrapData[row] = isLong(line)
        ? longBreaks(this, line, Math.max(this.$wrapLimit, 1), wrapData[row])
        : NO_BREAKS;
    }
  };

  // --- Drawn as far as it is seen ------------------------------------------
  // Ace places every layer relative to the first screen row of the first
  // document row in view, and its text layer is a million pixels tall: deep
  // inside a long wrapped line everything would lie past that height. The
  // layers count from the first screen row in view instead.
  var computeLayerConfig = VirtualRenderer.prototype.$computeLayerConfig;
  VirtualRenderer.prototype.$computeLayerConfig = function () {
    var changes = computeLayerConfig.call(this);
    var config = this.layerConfig, session = this.session;
    var row = config.firstRow;
    if (!session.$useWrapMode || !isLong(session.getLine(row)) || session.getFoldLine(row))
      return changes;
    var lineHeight = config.lineHeight;
    var top = Math.floor(this.scrollTop / lineHeight);
    if (top > config.firstRowScreen) {
      config.firstRowScreen = top;
      config.offset = this.scrollTop - top * lineHeight;
      config.minHeight = this.$size.scrollerHeight + 2 * lineHeight;
      config.gutterOffset = Math.max(0, Math.ceil((config.offset + this.$size.height - this.$size.scrollerHeight)
                                                  / lineHeight));
    }
    return changes;
  };

  // The screen rows of a wrapped row in view ([first, last], counted within
  // the row; `margin` screens more either side).
  function rowsInView(config, session, row, rowCount, margin) {
    var screen = Math.ceil(config.height / config.lineHeight) + 1;
    var top = config.firstRowScreen + Math.floor(config.offset / config.lineHeight)
              - session.documentToScreenRow(row, 0);
    var clamp = function (n) { return Math.max(0, Math.min(rowCount - 1, n)); };
    return [clamp(top - margin * screen), clamp(top + (margin + 1) * screen)];
  }

  var TEXT = { type: 'text', value: '' };
  var renderLine = Text.prototype.$renderLine;
  Text.prototype.$renderLine = function (parent, row, foldLine) {
    var session = this.session;
    if (!foldLine && foldLine !== false)
      foldLine = session.getFoldLine(row);
    var line = session.getLine(row);
    parent.$zarnikDrawn = null;
    if (foldLine || !session.$useWrapMode || !isLong(line))
      return renderLine.call(this, parent, row, foldLine);
    var splits = session.getRowSplitData(row) || NO_BREAKS;
    var rowCount = splits.length + 1;
    var drawn = rowsInView(this.config, session, row, rowCount, 1);
    var above = this.dom.createElement('div');
    above.style.height = drawn[0] * this.config.lineHeight + 'px';
    parent.appendChild(above);
    for (var screenRow = drawn[0]; screenRow <= drawn[1]; screenRow++) {
      var from = screenRow ? splits[screenRow - 1] : 0;
      var to = screenRow < splits.length ? splits[screenRow] : line.length;
      var lineEl = this.$createLineElement();
      parent.appendChild(lineEl);
      this.$renderToken(lineEl, 0, TEXT, line.substring(from, to));
    }
    if (this.showEOL && drawn[1] === rowCount - 1) {
      var eol = this.dom.createElement('span');
      eol.className = 'ace_invisible ace_invisible_eol';
      eol.textContent = row === session.getLength() - 1 ? this.EOF_CHAR : this.EOL_CHAR;
      parent.lastChild.appendChild(eol);
    }
    parent.$zarnikDrawn = drawn;
  };

  // Scrolling within one long row keeps its cell: it is drawn again once
  // what comes into view lies outside what was drawn.
  var scrollLines = Text.prototype.scrollLines;
  Text.prototype.scrollLines = function (config) {
    scrollLines.call(this, config);
    var session = this.session, cells = this.$lines.cells;
    for (var i = 0; i < cells.length; i++) {
      var drawn = cells[i].element.$zarnikDrawn;
      if (!drawn)
        continue;
      var rowCount = session.getRowLength(cells[i].row);
      var want = rowsInView(config, session, cells[i].row, rowCount, 0);
      if (want[0] < drawn[0] || want[1] > drawn[1]) {
        this.dom.removeChildren(cells[i].element);
        this.$renderLine(cells[i].element, cells[i].row, false);
      }
    }
  };

  // The caret, the selection's edges and the mouse on a screen row of
  // printable ASCII and tabs of a long line are placed by columns, as Ace
  // did before it measured the line's elements. Other rows are measured as
  // Ace does, in the element of their screen row: Ace finds it by the
  // cells' heights in pixels, which it cannot read back from a cell as tall
  // as a long line's.
  var PLAIN_ROW = /^[\x20-\x7e\t]*$/;
  function longRowText(metrics, screenRow) {
    var session = metrics.renderer && metrics.renderer.session;
    if (!session || !session.$useWrapMode || metrics.renderer.$hasCssTransforms
        || !(metrics.config && metrics.config.characterWidth > 0))
      return null;
    var row = session.screenToDocumentRow(screenRow, 0), line = session.getLine(row);
    if (!isLong(line))
      return null;
    var splits = session.getRowSplitData(row) || NO_BREAKS;
    var index = screenRow - session.documentToScreenRow(row, 0);
    return line.substring(index ? splits[index - 1] : 0, index < splits.length ? splits[index] : line.length);
  }
  var textWidth = FontMetrics.prototype.textWidth;
  FontMetrics.prototype.textWidth = function (screenRow, screenColumn) {
    var text = longRowText(this, screenRow);
    if (text !== null && PLAIN_ROW.test(text))
      return screenColumn * this.config.characterWidth;
    return textWidth.call(this, screenRow, screenColumn);
  };
  var pixelToColumn = FontMetrics.prototype.$pixelToColumn;
  FontMetrics.prototype.$pixelToColumn = function (screenRow, screenColumnMonospace) {
    var text = longRowText(this, screenRow);
    if (text !== null && PLAIN_ROW.test(text))
      return screenColumnMonospace;
    return pixelToColumn.apply(this, arguments);
  };
  var findElement = FontMetrics.prototype.$findElementForScreenRow;
  FontMetrics.prototype.$findElementForScreenRow = function (screenRow) {
    var session = this.renderer && this.renderer.session;
    var row = session && this.config ? session.screenToDocumentRow(screenRow, 0) : -1;
    if (row < 0 || !session.$useWrapMode || !isLong(session.getLine(row)))
      return findElement.call(this, screenRow);
    var cells = this.textLayer.$lines.cells;
    for (var i = 0; i < cells.length; i++) {
      var drawn = cells[i].row === row && cells[i].element.$zarnikDrawn;
      if (drawn) {
        var index = screenRow - session.documentToScreenRow(row, 0);
        // After the space kept for the rows above those drawn.
        return index >= drawn[0] && index <= drawn[1] ? cells[i].element.children[1 + index - drawn[0]] : null;
      }
    }
    return null;
  };

  // --- Highlights of a search and of the selected word ---------------------
  // As Ace's own, but a wrapped row is searched only around the columns in
  // view (Ace searched the whole line and kept its first 500 matches, so
  // the end of a long line had none), and the cache of matches is dropped
  // at each change rather than whenever the text's length differs (which
  // joined the whole text at every drawing of the markers).
  SearchHighlight.prototype.update = function (html, markerLayer, session, config) {
    if (!this.regExp)
      return;
    var revision = session.$zarnikRevision || 0;
    if (this.$zarnikSession !== session || this.$zarnikRevision !== revision) {
      this.cache = [];
      this.$zarnikSession = session;
      this.$zarnikRevision = revision;
    }
    var search = session.$editor && session.$editor.$search;
    var multiLine = search && search.$isMultilineSearch(session.$editor.getLastSearchOptions());
    var drawnRanges = {};
    for (var row = config.firstRow; row <= config.lastRow; row++) {
      var ranges = this.cache[row];
      var columns = null;
      if (!multiLine && session.$useWrapMode) {
        columns = columnsInView(config, session, row);
        if (ranges && (ranges.from !== columns[0] || ranges.to !== columns[1]))
          ranges = null;
      }
      if (ranges == null) {
        ranges = columns ? this.$zarnikMatchesAround(session.getLine(row), row, columns)
          : this.$zarnikMatches(session, row, config);
        this.cache[row] = ranges;
        if (multiLine && ranges.endRow > row)
          row = ranges.endRow;
      }
      for (var j = ranges.length; j--;) {
        var screenRange = ranges[j].toScreenRange(session);
        var key = screenRange.toString();
        if (drawnRanges[key])
          continue;
        drawnRanges[key] = true;
        markerLayer.drawSingleLineMarker(html, screenRange, this.clazz, config);
      }
    }
  };
  SearchHighlight.prototype.$zarnikMatches = function (session, row, config) {
    var search = session.$editor.$search, ranges;
    if (search && search.$isMultilineSearch(session.$editor.getLastSearchOptions())) {
      ranges = [];
      var match = search.$multiLineForward(session, this.regExp, row, config.lastRow);
      if (match) {
        ranges.push(new Range(match.startRow, match.startCol, match.endRow, match.endCol));
        ranges.endRow = match.endRow <= config.lastRow ? match.endRow - 1 : config.lastRow;
      }
      return ranges;
    }
    var offsets = lang.getMatchOffsets(session.getLine(row), this.regExp).slice(0, this.MAX_RANGES);
    return offsets.map(function (m) {
      return new Range(row, m.offset, row, m.offset + m.length);
    });
  };
  // Matches that touch columns [from, to) of a line, those in view: as
  // many as a screen holds (a match may reach LONG_LINE / 10 units beyond).
  SearchHighlight.prototype.$zarnikMatchesAround = function (line, row, columns) {
    var reach = LONG_LINE / 10;
    var start = Math.max(0, columns[0] - reach);
    var offsets = lang.getMatchOffsets(line.substring(start, columns[1] + reach), this.regExp);
    var ranges = [];
    for (var i = 0; i < offsets.length && ranges.length < 4 * this.MAX_RANGES; i++) {
      var from = start + offsets[i].offset, to = from + offsets[i].length;
      if (to >= columns[0] && from < columns[1])
        ranges.push(new Range(row, from, row, to));
    }
    ranges.from = columns[0];
    ranges.to = columns[1];
    return ranges;
  };

  // Columns [from, to) of a wrapped row that are in view.
  function columnsInView(config, session, row) {
    var splits = session.getRowSplitData(row) || NO_BREAKS;
    var drawn = rowsInView(config, session, row, splits.length + 1, 0);
    var from = drawn[0] ? splits[drawn[0] - 1] : 0;
    var to = drawn[1] < splits.length ? splits[drawn[1]] : session.getLine(row).length;
    return [from, to];
  }

  var onChange = EditSession.prototype.onChange;
  EditSession.prototype.onChange = function (delta) {
    this.$zarnikRevision = (this.$zarnikRevision || 0) + 1;
    return onChange.call(this, delta);
  };

  // --- Folds, brackets and words -------------------------------------------
  var setFolding = EditSession.prototype.$setFolding;
  EditSession.prototype.$setFolding = function (foldMode) {
    setFolding.call(this, foldMode);
    var widget = this.getFoldWidget, range = this.getFoldWidgetRange;
    if (!this.foldWidgets || !widget || widget.$zarnikBounded)
      return;
    var session = this;
    this.getFoldWidget = function (row) {
      return isLong(session.getLine(row)) ? '' : widget(row);
    };
    this.getFoldWidget.$zarnikBounded = true;
    this.getFoldWidgetRange = function (row, forceMultiline) {
      return isLong(session.getLine(row)) ? null : range(row, forceMultiline);
    };
  };

  // On a long line a bracket's match is looked for within the line, at most
  // NEAR_UNITS away, in its plain text (it has no tokens to tell strings
  // from code).
  function nearBracket(session, position, bracket, step) {
    var line = session.getLine(position.row);
    var other = session.$brackets[bracket];
    var depth = 1;
    var first = step < 0 ? position.column - 2 : position.column;
    var last = step < 0 ? Math.max(0, first - NEAR_UNITS) : Math.min(line.length - 1, first + NEAR_UNITS);
    for (var i = first; step < 0 ? i >= last : i <= last; i += step) {
      var c = line.charAt(i);
      if (c === other && --depth === 0)
        return { row: position.row, column: i };
      if (c === bracket)
        depth++;
    }
    return null;
  }
  ['$findOpeningBracket', '$findClosingBracket'].forEach(function (name, index) {
    var find = EditSession.prototype[name];
    EditSession.prototype[name] = function (bracket, position, typeRe) {
      if (!isLong(this.getLine(position.row)))
        return find.call(this, bracket, position, typeRe);
      return nearBracket(this, position, bracket, index === 0 ? -1 : 1);
    };
  });

  var textCompleter = ace.require('ace/autocomplete/text_completer');
  var completeFrom = textCompleter.getCompletions;
  textCompleter.getCompletions = function (editor, session, pos, prefix, callback) {
    var line = session.getLine(pos.row);
    if (!isLong(line))
      return completeFrom.call(this, editor, session, pos, prefix, callback);
    var start = Math.max(0, pos.column - NEAR_UNITS);
    var near = new Document(line.substring(start, pos.column + NEAR_UNITS));
    return completeFrom.call(this, editor, near, { row: 0, column: pos.column - start }, prefix, callback);
  };
})();
