// Find results page: holds the result rows of the last search and reports
// clicks on them to the host ("results" on the web channel).
//
// Rows come from the editor pages as markup. Only the elements and
// attributes a result row uses are kept; any other element is shown as its
// own text, so markup inside a file name cannot run script or load anything.
'use strict';

var resultsHost = null;
var rowsBefore = 0; // rows in the page, for the stripes of the next chunk
var ROW_HEIGHT = 19; // pixels, about
var CHUNK_ROWS = 200;

var ROW_TAGS = { TR: true, TD: true, STRONG: true, SPAN: true, BR: true };
var ROW_ATTRIBUTES = {
  'class': true, 'style': true, 'data-session': true, 'data-index': true,
  'ln': true, 'col': true, 'uniquedocid': true, 'data-path': true
};

// Cleans a parsed row in place: elements a row does not use become their
// own text, attributes it does not use go. Done inside the inert template,
// before anything reaches the page.
function cleanRowNode(node) {
  var child = node.firstChild;
  while (child) {
    var next = child.nextSibling;
    if (child.nodeType === Node.ELEMENT_NODE) {
      if (!ROW_TAGS[child.tagName.toUpperCase()]) {
        node.replaceChild(document.createTextNode(child.outerHTML), child);
      } else {
        // By name: reading attributes as nodes would make one object for
        // each, kept with its element for as long as it lives.
        var names = child.getAttributeNames();
        for (var i = 0; i < names.length; ++i) {
          if (!ROW_ATTRIBUTES[names[i].toLowerCase()])
            child.removeAttribute(names[i]);
        }
        cleanRowNode(child);
      }
    } else if (child.nodeType !== Node.TEXT_NODE) {
      node.removeChild(child);
    }
    child = next;
  }
}

function appendRows(markup) {
  // A template parses rows without running or loading anything.
  var template = document.createElement('template');
  template.innerHTML = String(markup);
  var content = template.content;
  for (var node = content.firstChild; node;) {
    var next = node.nextSibling;
    if (node.nodeType !== Node.ELEMENT_NODE || node.tagName.toUpperCase() !== 'TR')
      content.removeChild(node);
    node = next;
  }
  cleanRowNode(content);
  var body = document.getElementById('find-results');
  var chunks = document.createDocumentFragment();
  while (content.firstChild) {
    var chunk = document.createElement('section');
    chunk.className = rowsBefore % 2 ? 'rows odd' : 'rows';
    var rows = 0;
    for (; rows < CHUNK_ROWS && content.firstChild; ++rows)
      chunk.appendChild(content.firstChild);
    // Until it is first drawn a chunk counts as tall as its rows would be.
    chunk.style.containIntrinsicSize = 'auto ' + rows * ROW_HEIGHT + 'px';
    chunks.appendChild(chunk);
    rowsBefore += rows;
  }
  body.appendChild(chunks);
}

function clearRows() {
  document.getElementById('find-results').innerHTML = '';
  rowsBefore = 0;
  setStatus('', '');
}

// kind: '' (hidden), 'running' (with Stop), 'done' or 'error'.
function setStatus(text, kind) {
  var bar = document.getElementById('status');
  bar.hidden = !kind;
  bar.className = kind;
  document.getElementById('status-text').textContent = String(text);
  document.getElementById('status-stop').hidden = kind !== 'running';
}

document.addEventListener('click', function (event) {
  var element = event.target;
  if (element && element.nodeType !== Node.ELEMENT_NODE)
    element = element.parentElement;
  if (!element || !element.classList)
    return;
  if (element.id === 'status-stop') {
    if (resultsHost)
      resultsHost.stopClick();
    return;
  }
  var cell = null;
  if (element.classList.contains('hyperace-match'))
    cell = element.parentElement;
  else if (element.classList.contains('find-result-anchor'))
    cell = element;
  if (!cell || !resultsHost)
    return;
  resultsHost.resultClick(cell.getAttribute('ln') || '', cell.getAttribute('col') || '',
                          cell.getAttribute('uniqueDocId') || '', cell.getAttribute('data-path') || '');
});

new QWebChannel(qt.webChannelTransport, function (channel) {
  resultsHost = channel.objects.results;
  resultsHost.pageReady();
});
