// Search extension of the editor page: lists every match of a search as HTML
// rows in the hidden element "find-results" and adds the "Find in files"
// button to the editor's search box.
(function () {
  var results = document.createElement('div');
  results.id = 'find-results';
  results.setAttribute('style', 'display:none;');
  var session = document.createElement('div');
  session.className = 'hyperace-session';
  results.appendChild(session);
  document.body.appendChild(results);
})();

var hyper_replace_mode = false;

var hyperace = (function () {
  function encode(text) {
    return String(text)
      .replace(/&/g, '&amp;')
      .replace(/ /g, '&nbsp;')
      .replace(/\t/g, '&nbsp;&nbsp;&nbsp;&nbsp;')
      .replace(/</g, '&lt;')
      .replace(/\n/g, '<br/>')
      .replace(/>/g, '&gt;')
      .replace(/"/g, '&quot;')
      .replace(/'/g, '&#039;');
  }

  function escapeMarkup(text) {
    return String(text)
      .replace(/&/g, '&amp;')
      .replace(/</g, '&lt;')
      .replace(/>/g, '&gt;')
      .replace(/"/g, '&quot;')
      .replace(/'/g, '&#039;');
  }

  function HyperAce(editor, options) {
    var self = this;
    this.editor = editor;
    this.options = options || {};
    this.target = document.getElementById(this.options.target);
    this.searchBox = this.options.searchBox || null;
    this.matchClass = 'hyperace-match';
    this.lineClass = 'hyperace-line';
    this.ranges = [];
    this.anchors = [];
    ace.config.loadModule('ace/ext/searchbox', function (module) {
      var box = editor.searchBox || new module.SearchBox(editor);
      editor.searchBox = box;
      var field = editor.container.getElementsByClassName('ace_search_field')[0];
      if (field)
        field.id = 'hyperbox';
      var element = editor.container.getElementsByClassName('ace_search')[0];
      if (element)
        element.style.display = 'none';
      if (typeof self.options.load === 'function')
        self.options.load();
    });
  }

  HyperAce.prototype.encode = encode;

  HyperAce.prototype.clear = function () {
    this.target.innerHTML = '';
    for (var i = 0; i < this.anchors.length; i++)
      this.anchors[i].detach();
    this.ranges = [];
    this.anchors = [];
  };

  // A row shows the match and at most CONTEXT characters either side of it
  // (a long match shows its first MATCH_SHOWN characters), with an ellipsis
  // where the line goes on: a hit in a minified file would otherwise carry
  // the whole line, once per hit. The attributes keep the exact place.
  var CONTEXT = 100;
  var MATCH_SHOWN = 300;
  var ELLIPSIS = '\u2026';

  function isLow(code) { return code >= 0xdc00 && code <= 0xdfff; }
  function isHigh(code) { return code >= 0xd800 && code <= 0xdbff; }

  // Moves a cut off the middle of a surrogate pair (back to its start).
  function cutAt(text, index) {
    if (index > 0 && index < text.length && isLow(text.charCodeAt(index)) && isHigh(text.charCodeAt(index - 1)))
      return index - 1;
    return index;
  }

  function contextPieces(line, start, end) {
    var from = cutAt(line, Math.max(0, start - CONTEXT));
    var shownEnd = cutAt(line, Math.min(end, start + MATCH_SHOWN));
    var to = cutAt(line, Math.min(line.length, end + CONTEXT));
    return {
      before: (from > 0 ? ELLIPSIS : '') + line.substring(from, start),
      match: line.substring(start, shownEnd) + (shownEnd < end ? ELLIPSIS : ''),
      after: line.substring(end, to) + (to < line.length ? ELLIPSIS : '')
    };
  }

  HyperAce.prototype.resultRow = function (range, index) {
    var line = this.editor.session.getLine(range.start.row);
    var column = range.start.column;
    // A match over several lines shows the part on its first line.
    var end = range.end.row === range.start.row ? range.end.column : line.length;
    var pieces = contextPieces(line, column, end);
    var tr = document.createElement('tr');
    tr.setAttribute('data-session', 0);
    var td = document.createElement('td');
    td.className = 'find-result-anchor';
    td.setAttribute('data-index', index);
    td.setAttribute('ln', range.start.row + 1);
    td.setAttribute('col', column);
    td.setAttribute('uniqueDocId', uniqueDocId);
    td.innerHTML = '(' + (range.start.row + 1) + ',' + (column + 1) + ') ' + encode(pieces.before) +
      '<span class="' + this.matchClass + '">' + encode(pieces.match) + '</span>' + encode(pieces.after) + '<br/>';
    tr.appendChild(td);
    return tr;
  };

  HyperAce.prototype.listAllSearch = function (options) {
    var editor = this.editor;
    zarnikAce.setSearchOptions(editor, options);
    this.clear();
    var found = editor.findAll(options.needle, options, false);
    if (!found)
      editor.clearSelection();
    var ranges = editor.selection.getAllRanges();
    editor.exitMultiSelectMode();

    var rows = 0;
    if (ranges.length > 0) {
      var header = document.createElement('tr');
      var cell = document.createElement('td');
      // A file name may hold markup: its special characters are escaped.
      cell.innerHTML = '<strong>' + found + ' hits in ' + escapeMarkup(filePath) + ' </strong>';
      cell.setAttribute('style', 'background:#fff8e1;color:#000;');
      header.appendChild(cell);
      this.target.appendChild(header);
    }
    for (var i = 0; i < ranges.length; i++) {
      var range = ranges[i];
      if (range.isEmpty())
        break;
      this.ranges.push(range);
      this.anchors.push(editor.session.getDocument().createAnchor(range.start.row, range.start.column));
      this.target.appendChild(this.resultRow(range, i));
      rows++;
    }
    if (rows > 0)
      window.external.OnFindResultReady();
  };

  HyperAce.prototype.replaceAllInFile = function (options) {
    zarnikAce.setSearchOptions(this.editor, options);
    this.editor.searchBox.replaceAll();
  };

  return HyperAce;
})();

function loaded() {
  var box = document.getElementsByClassName('ace_search')[0];
  if (!box)
    return;
  box.insertAdjacentHTML('beforeend',
    "<div id='appendopt' style='cursor:pointer;'> <div id='hyperopt'><span id='execute-on-all-files' class='execute-on-all-files ace_button' title='List All' style='float:right;margin-bottom:2px;padding:0 5px;'>Find in files</span></div> </div>");
  var button = document.getElementById('execute-on-all-files');
  button.addEventListener('click', function () {
    var options = zarnikAce.searchOptions(editor);
    var copy = {};
    for (var key in options) {
      if (Object.prototype.hasOwnProperty.call(options, key) && key !== 're')
        copy[key] = options[key];
    }
    copy.replacement = zarnikAce.replacement(editor);
    if (copy.needle instanceof RegExp)
      copy.needle = copy.needle.source;
    var json = JSON.stringify(copy);
    if (hyper_replace_mode)
      window.external.OnStartReplaceAll(json);
    else
      window.external.OnStartFindAll(json);
  });
  var form = document.getElementsByClassName('ace_replace_form')[0];
  if (form) {
    var observer = new MutationObserver(function () {
      if (form.style.display !== 'none') {
        button.textContent = 'Replace in files';
        hyper_replace_mode = true;
      } else {
        button.textContent = 'Find in files';
        hyper_replace_mode = false;
      }
    });
    observer.observe(form, { attributes: true, childList: true });
  }
}

var hyper = new hyperace(editor, { target: 'find-results', searchBox: null, load: loaded });
