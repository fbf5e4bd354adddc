// Find results page: holds the result rows of the last search and reports
// clicks on them to the host ("results" on the web channel).
//
// Rows come from the editor pages as markup. Only the elements and
// attributes a result row uses are kept; any other element is shown as its
// own text, so markup inside a file name cannot run script or load anything.
'use strict';

var resultsHost = null;

var ROW_TAGS = { TR: true, TD: true, STRONG: true, SPAN: true, BR: true };
var ROW_ATTRIBUTES = {
  'class': true, 'style': true, 'data-session': true, 'data-index': true,
  'ln': true, 'col': true, 'uniquedocid': true
};

function copyRowNode(node) {
  if (node.nodeType === Node.TEXT_NODE)
    return document.createTextNode(node.nodeValue);
  if (node.nodeType !== Node.ELEMENT_NODE)
    return null;
  var tag = node.tagName.toUpperCase();
  if (!ROW_TAGS[tag])
    return document.createTextNode(node.outerHTML);
  var copy = document.createElement(tag);
  for (var i = 0; i < node.attributes.length; ++i) {
    var attribute = node.attributes[i];
    if (ROW_ATTRIBUTES[attribute.name.toLowerCase()])
      copy.setAttribute(attribute.name, attribute.value);
  }
  for (var child = node.firstChild; child; child = child.nextSibling) {
    var childCopy = copyRowNode(child);
    if (childCopy)
      copy.appendChild(childCopy);
  }
  return copy;
}

function appendRows(markup) {
  // A template parses rows without running or loading anything.
  var template = document.createElement('template');
  template.innerHTML = String(markup);
  var body = document.getElementById('find-results');
  var rows = document.createDocumentFragment();
  for (var node = template.content.firstChild; node; node = node.nextSibling) {
    if (node.nodeType === Node.ELEMENT_NODE && node.tagName.toUpperCase() === 'TR')
      rows.appendChild(copyRowNode(node));
  }
  body.appendChild(rows);
}

function clearRows() {
  document.getElementById('find-results').innerHTML = '';
}

document.addEventListener('click', function (event) {
  var element = event.target;
  if (element && element.nodeType !== Node.ELEMENT_NODE)
    element = element.parentElement;
  if (!element || !element.classList)
    return;
  var cell = null;
  if (element.classList.contains('hyperace-match'))
    cell = element.parentElement;
  else if (element.classList.contains('find-result-anchor'))
    cell = element;
  if (!cell || !resultsHost)
    return;
  resultsHost.resultClick(cell.getAttribute('ln') || '', cell.getAttribute('col') || '',
                          cell.getAttribute('uniqueDocId') || '');
});

new QWebChannel(qt.webChannelTransport, function (channel) {
  resultsHost = channel.objects.results;
  resultsHost.pageReady();
});
