// Bridge between the page and its host program. Publishes the host as
// window.external (OnFindResultReady, OnStartFindAll, OnStartReplaceAll),
// runs the host's calls (the functions of zarnik-calls.js, by name), reports
// the page's protocol version when it is ready, and tells the host of every change:
// the document's deltas (so that it can restore the text if the page is lost)
// and the editor's state (undo, redo, selection, caret, line count), so that
// the host never has to ask. At most about 20 messages a second; before
// answering a call the page sends what is pending, so the host's copy is
// current whenever a call returns. Without a host (the page opened in a plain
// browser) it does nothing.
//
// The channel's library is put in by the host before the page's own scripts;
// should it be missing, the host puts it in once the page has loaded and
// calls zarnikConnectHost() itself.
(function () {
  'use strict';
  if (typeof qt === 'undefined' || !qt.webChannelTransport)
    return;

  function plain(value) {
    var type = typeof value;
    // The channel's message parser drops U+FEFF: such texts travel escaped.
    if (type === 'string' && value.indexOf('\uFEFF') >= 0)
      return { type: 'escaped-string', value: value.replace(/\\/g, '\\\\').replace(/\uFEFF/g, '\\uFEFF') };
    if (type === 'string' || type === 'boolean' || type === 'number')
      return { type: type, value: value };
    if (value === null)
      return { type: 'null', value: null };
    // Plain data (the host's own functions answer with numbers and names,
    // never a U+FEFF) travels as it is: the host gets a map or a list.
    if (type === 'object')
      return { type: 'object', value: value };
    return { type: type, value: null };
  }

  var connected = false;
  window.zarnikConnectHost = function () {
    if (connected || typeof QWebChannel === 'undefined')
      return;
    connected = true;
    new QWebChannel(qt.webChannelTransport, onChannel);
  };

  function onChannel(channel) {
    var host = channel.objects.zarnikHost;

    var external = {
      OnFindResultReady: function () {
        var target = document.getElementById('find-results');
        var html = target ? target.innerHTML : '';
        // The host empties the exchange element once it has the rows.
        if (target)
          target.innerHTML = '';
        host.onFindResultReady(html);
      },
      OnStartFindAll: function (options) { host.onStartFindAll(String(options)); },
      OnStartReplaceAll: function (options) { host.onStartReplaceAll(String(options)); }
    };
    Object.defineProperty(window, 'external', { value: external, configurable: true, writable: true });

    // The resting caret, blinked by the host (see the page's set-up).
    window.zarnikHostCaret = function (caret) { host.caretHandover(caret || []); };

    // Change tracking: deltas and state, sent together.
    var MIN_INTERVAL = 50;
    var pending = [], timer = 0, lastSent = 0, lastState = null, tracked = false, toldReplacing = 0;

    function currentState() {
      if (!tracked || typeof editor === 'undefined')
        return null;
      var undo = editor.session.getUndoManager();
      var cursor = editor.selection.getCursor();
      var state = [undo.canUndo(), undo.canRedo(), !editor.selection.isEmpty(), cursor.row, cursor.column,
                   editor.session.getLength(), undo.isClean()];
      // Lines too long to colour: how many, the first, the length beyond which.
      return window.zarnikLongLines ? state.concat(window.zarnikLongLines()) : state;
    }

    function sameState(a, b) {
      if (!a || !b)
        return a === b;
      for (var i = 0; i < a.length; i++)
        if (a[i] !== b[i])
          return false;
      return true;
    }

    function flush() {
      if (timer) {
        clearTimeout(timer);
        timer = 0;
      }
      var state = currentState();
      var changed = !sameState(state, lastState);
      if (!pending.length && !changed)
        return;
      var batch = pending;
      pending = [];
      lastState = state;
      lastSent = Date.now();
      host.pageEvents(batch, changed && state ? state : []);
    }

    function schedule() {
      if (timer)
        return;
      var wait = Math.max(0, MIN_INTERVAL - (Date.now() - lastSent));
      timer = setTimeout(flush, wait);
    }

    window.zarnikStartTracking = function () {
      var doc = editor.session.getDocument();
      if (!doc.$zarnikTracked) {
        doc.$zarnikTracked = true;
        doc.on('change', function (d) {
          var replacing = window.zarnikReplacingWith;
          if (replacing) {
            // The host sent this text: it needs its number, once, not its lines.
            if (replacing !== toldReplacing)
              pending.push([4, replacing]);
            toldReplacing = replacing;
          } else {
            toldReplacing = 0;
            pending.push([d.action === 'insert' ? 1 : 0, d.start.row, d.start.column,
                          d.end.row, d.end.column, d.lines]);
          }
          schedule();
        });
        // A text with other line ends changes the separator the page joins
        // with (before the text's own change): the host joins alike.
        doc.on('changeNewLineMode', function () {
          pending.push([2, doc.getNewLineCharacter()]);
          schedule();
        });
      }
      if (!editor.$zarnikTracked) {
        editor.$zarnikTracked = true;
        editor.selection.on('changeCursor', schedule);
        editor.selection.on('changeSelection', schedule);
      }
      tracked = true;
      lastState = null; // the next message carries the state in any case
      return doc.getNewLineCharacter();
    };
    window.zarnikFlushChanges = function () { flush(); return true; };
    // Undo or redo of a line-end conversion: the host takes the style.
    window.zarnikLineEndTaken = function (style) {
      pending.push([5, style]);
      schedule();
    };

    // Keys reach the page on a path of their own, and a call made right
    // after a key may arrive first: the host counts the key presses and
    // releases it passed on, and a text taken for a save waits until the
    // page has seen as many. A key's text goes in between its press and its
    // release. Both count from the moment the page reports itself ready.
    var keysSeen = 0;
    function keySeen() { keysSeen++; }
    window.addEventListener('keydown', keySeen, true);
    window.addEventListener('keyup', keySeen, true);
    // The text's undo revision and fingerprint, once `keysSent` keys have
    // arrived ({waiting: keys seen} before). Typing after this starts an
    // undo step of its own, so that the revision names exactly this text.
    window.zarnikSnapshot = function (keysSent) {
      if (keysSeen < keysSent)
        return { waiting: keysSeen };
      var undo = editor.session.getUndoManager();
      undo.startNewGroup();
      return { revision: undo.getRevision(), digest: window.zarnikTextDigest() };
    };
    // The save mark: the text at undo `revision` is what the file holds (a
    // save wrote it), or, without one, the text as it is now (a reload read
    // it). Undoing back to the mark makes the text clean again; typing after
    // a reload's mark is a change of its own.
    window.zarnikMarkClean = function (revision) {
      var undo = editor.session.getUndoManager();
      if (revision === undefined || revision < 0) {
        undo.startNewGroup();
        revision = undo.getRevision();
      }
      undo.markClean(revision);
      return undo.isClean();
    };
    // The whole text, if it still is at `revision`; null once it changed.
    window.zarnikTextAt = function (revision) {
      return editor.session.getUndoManager().getRevision() === revision ? editor.getValue() : null;
    };
    // The text's fingerprint, computed the same way by the host over its copy
    // (line count, length, FNV-1a and multiply-by-31 hashes of the UTF-16
    // units, a 10 between lines, the line separator's units): equal, the host
    // saves its copy and the text need not cross the channel.
    window.zarnikTextDigest = function () {
      var doc = editor.session.getDocument();
      var count = doc.getLength(), length = 0, fnv = 2166136261, times31 = 0;
      for (var row = 0; row < count; row++) {
        if (row > 0) {
          fnv = Math.imul(fnv ^ 10, 16777619);
          times31 = (Math.imul(times31, 31) + 10) | 0;
        }
        var line = doc.getLine(row);
        for (var i = 0; i < line.length; i++) {
          var unit = line.charCodeAt(i);
          fnv = Math.imul(fnv ^ unit, 16777619);
          times31 = (Math.imul(times31, 31) + unit) | 0;
        }
        length += line.length;
      }
      var newline = doc.getNewLineCharacter(), codes = [];
      for (var n = 0; n < newline.length; n++)
        codes.push(newline.charCodeAt(n));
      return count + ':' + length + ':' + (fnv >>> 0) + ':' + (times31 >>> 0) + ':' + codes.join('.');
    };

    host.callRequested.connect(function (id, name, args) {
      var ok = false, result = plain(undefined);
      try {
        // Only the protocol's functions; `eval` is for tests and diagnostics.
        var calls = window.zarnikCalls || {};
        var fn = name === 'eval' ? window.eval
          : Object.prototype.hasOwnProperty.call(calls, name) ? calls[name] : null;
        if (typeof fn === 'function') {
          result = plain(fn.apply(window, args));
          ok = true;
        }
      } catch (e) {
        ok = false;
      }
      try {
        flush();
      } catch (e) {
        // the answer matters more than the state
      }
      host.callFinished(id, ok, result.type, result.value);
    });

    host.pageReady(typeof window.zarnikProtocolVersion === 'number' ? window.zarnikProtocolVersion : 0);
  }

  window.zarnikConnectHost();
})();
