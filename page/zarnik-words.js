// Words of the text for completion, kept between openings of the popup.
//
// Ace's text completer joined the whole text and split it into words at
// every opening (on a long text, the rows near the caret), and scored every
// word by its distance from the caret. Here each row's words are kept, with
// a count of each word; an opening splits only the rows changed since the
// last one, and the words are scored only when the popup's filter asks for
// a score, which it does only for words that match what was typed. The list
// is the one Ace gave: the same words, the same scores (the text's word
// count less the distance, in words, to the nearest occurrence), the word at
// the caret left out.
//
// A text longer than 2 * NEAR_ROWS rows gives the words of the rows within
// NEAR_ROWS of the caret, where the nearest words score best anyway. A
// change of many rows at once (a paste, a text set whole) starts the count
// again at the next opening, as does a page put behind another: its words
// are dropped.
(function () {
  'use strict';
  var textCompleter = ace.require('ace/autocomplete/text_completer');
  var splitWords = textCompleter.getCompletions;
  // Ace's separators between words.
  var SEPARATORS = /[^a-zA-Z_0-9\$\-\u00C0-\u1FFF\u2C00-\uD7FF\w]+/;
  var SEPARATOR = /[^a-zA-Z_0-9\$\-\u00C0-\u1FFF\u2C00-\uD7FF\w]/;
  var NEAR_ROWS = 2000;
  var MANY_ROWS = 1000;

  // A line's words (splitting gives an empty string before a leading
  // separator and after a trailing one; there are none between words).
  function wordsOf(text) {
    var parts = text.split(SEPARATORS);
    if (parts[0] === '')
      parts.shift();
    if (parts.length && parts[parts.length - 1] === '')
      parts.pop();
    return parts;
  }
  function endsInSeparator(text) {
    return text !== '' && SEPARATOR.test(text.charAt(text.length - 1));
  }

  // One word of the text, and the completion offered for it. Its score is
  // worked out when first read after an opening.
  function Word(words, word) {
    this.caption = word;
    this.value = word;
    this.meta = 'local';
    this.$zarnikWords = words;
    this.$zarnikCount = 0;
    this.$zarnikPass = -1;
    this.$zarnikDistance = 0;
  }
  Object.defineProperty(Word.prototype, 'score', {
    get: function () {
      var words = this.$zarnikWords;
      if (words.scoredPass !== words.pass)
        words.score();
      return this.$zarnikPass === words.pass ? words.total - this.$zarnikDistance : 0;
    }
  });

  // The rows counted are first .. first + rows.length - 1; rows[i] holds the
  // words of its row, or null until the row is split again.
  function TextWords(doc) {
    this.doc = doc;
    this.pass = 0;       // one per opening
    this.scoredPass = -1;
    this.clear();
  }
  TextWords.prototype.clear = function () {
    this.first = 0;
    this.rows = [];
    this.counts = new Map();
    this.inRows = 0;   // the words of the rows split
    this.total = 0;    // of the opening: the text's words with the empty ends
    this.caret = 0;    // of the opening: the caret's word index
    this.lead = 0;     // of the opening: 1 when the text starts with a separator
  };
  TextWords.prototype.take = function (index) {
    var list = this.rows[index];
    if (!list)
      return;
    this.rows[index] = null;
    this.inRows -= list.length;
    for (var i = 0; i < list.length; i++) {
      var word = this.counts.get(list[i]);
      if (--word.$zarnikCount === 0)
        this.counts.delete(list[i]);
    }
  };
  TextWords.prototype.split = function (index) {
    var list = this.rows[index] = wordsOf(this.doc.getLine(this.first + index));
    this.inRows += list.length;
    for (var i = 0; i < list.length; i++) {
      var word = this.counts.get(list[i]);
      if (!word)
        this.counts.set(list[i], word = new Word(this, list[i]));
      word.$zarnikCount++;
    }
  };
  function nulls(count) {
    var list = new Array(count);
    for (var i = 0; i < count; i++)
      list[i] = null;
    return list;
  }
  // A change to the text: the rows it touched are split again at the next
  // opening, the rows after it move.
  TextWords.prototype.change = function (delta) {
    var start = delta.start.row, end = delta.end.row, span = end - start;
    if (span > MANY_ROWS)
      return this.clear();
    var first = this.first, last = first + this.rows.length - 1;
    var touchedEnd = Math.min(delta.action === 'insert' ? start : end, last);
    for (var row = Math.max(start, first); row <= touchedEnd; row++)
      this.take(row - first);
    if (!span)
      return;
    if (delta.action === 'insert') {
      if (start < first)
        this.first += span;
      else if (start <= last)
        this.rows.splice.apply(this.rows, [start - first + 1, 0].concat(nulls(span)));
    } else {
      var from = Math.max(start + 1, first), to = Math.min(end, last);
      if (from <= to)
        this.rows.splice(from - first, to - from + 1);
      if (first > start)
        this.first = Math.max(start + 1, first - span);
    }
  };
  // Counts the rows first .. last, and only those.
  TextWords.prototype.cover = function (first, last) {
    var had = this.first, hadLast = had + this.rows.length - 1, i;
    if (!this.rows.length || last < had || first > hadLast) {
      this.clear();
      this.rows = nulls(last - first + 1);
    } else {
      for (i = had; i < first; i++)
        this.take(i - had);
      for (i = last + 1; i <= hadLast; i++)
        this.take(i - had);
      var keptFirst = Math.max(had, first), keptLast = Math.min(hadLast, last);
      this.rows = nulls(keptFirst - first).concat(this.rows.slice(keptFirst - had, keptLast - had + 1),
                                                  nulls(last - keptLast));
    }
    this.first = first;
    for (i = 0; i < this.rows.length; i++) {
      if (!this.rows[i])
        this.split(i);
    }
  };
  // The words offered at the caret, as Ace's completer gave them for the
  // text of rows first .. last.
  TextWords.prototype.offer = function (pos) {
    var doc = this.doc, length = doc.getLength();
    var first = 0, last = length - 1;
    if (length > 2 * NEAR_ROWS) {
      first = Math.max(0, pos.row - NEAR_ROWS);
      last = Math.min(length - 1, pos.row + NEAR_ROWS);
    }
    this.cover(first, last);
    var firstLine = doc.getLine(first), lastLine = doc.getLine(last), several = last > first;
    this.pass++;
    if (!several && firstLine === '')
      return [];
    // The text split whole has an empty word before a leading separator and
    // one after a trailing separator: they count in the indexes.
    var lead = (several && firstLine === '') || SEPARATOR.test(firstLine.charAt(0)) ? 1 : 0;
    var trail = (several && lastLine === '') || endsInSeparator(lastLine) ? 1 : 0;
    this.lead = lead;
    this.total = lead + this.inRows + trail;
    // The caret's word: the last of the text before the caret.
    var rowIndex = pos.row - first, i;
    if (rowIndex === 0 && pos.column === 0) {
      this.caret = 0;
    } else {
      var line = doc.getLine(pos.row).slice(0, pos.column), before = 0;
      for (i = 0; i < rowIndex; i++)
        before += this.rows[i].length;
      var endsBetween = pos.column === 0 || endsInSeparator(line);
      this.caret = lead + before + wordsOf(line).length + (endsBetween ? 1 : 0) - 1;
    }
    var atCaret = this.wordAt(this.caret - lead);
    var list = [];
    this.counts.forEach(function (word, text) {
      if (text !== atCaret)
        list.push(word);
    });
    return list;
  };
  TextWords.prototype.wordAt = function (index) {
    if (index < 0)
      return '';
    for (var i = 0; i < this.rows.length; i++) {
      var list = this.rows[i];
      if (index < list.length)
        return list[index];
      index -= list.length;
    }
    return '';
  };
  // Each word's distance from the caret's word to its nearest occurrence.
  TextWords.prototype.score = function () {
    this.scoredPass = this.pass;
    var pass = this.pass, caret = this.caret, at = this.lead;
    for (var i = 0; i < this.rows.length; i++) {
      if (!this.rows[i])
        this.split(i);
      var list = this.rows[i];
      for (var j = 0; j < list.length; j++, at++) {
        var word = this.counts.get(list[j]), distance = at > caret ? at - caret : caret - at;
        if (word.$zarnikPass !== pass) {
          word.$zarnikPass = pass;
          word.$zarnikDistance = distance;
        } else if (distance < word.$zarnikDistance) {
          word.$zarnikDistance = distance;
        }
      }
    }
  };

  function wordsOfDocument(doc) {
    if (!doc.$zarnikWords) {
      doc.$zarnikWords = new TextWords(doc);
      if (!doc.$zarnikWatched) {
        doc.$zarnikWatched = true;
        doc.on('change', function (delta) {
          if (doc.$zarnikWords)
            doc.$zarnikWords.change(delta);
        });
      }
    }
    return doc.$zarnikWords;
  }
  // Anything but an editor's session (a piece of a long line, a document of
  // its own) is split whole, as Ace did.
  textCompleter.getCompletions = function (editor, session, pos, prefix, callback) {
    if (!session.doc || typeof session.doc.on !== 'function')
      return splitWords.call(this, editor, session, pos, prefix, callback);
    callback(null, wordsOfDocument(session.doc).offer(pos));
  };
  document.addEventListener('visibilitychange', function () {
    var doc = document.visibilityState === 'hidden' && window.editor && window.editor.session.doc;
    if (doc)
      doc.$zarnikWords = null;
  });
})();
