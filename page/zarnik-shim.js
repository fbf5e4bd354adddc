// Bridge between the page and its host program. Publishes the host as
// window.external (OnFindResultReady, OnStartFindAll, OnStartReplaceAll),
// runs the host's calls by function name, and reports every change of the
// document so that the host can restore the text if the page is lost.
// Without a host (the page opened in a plain browser) it does nothing.
(function () {
  'use strict';
  if (typeof qt === 'undefined' || !qt.webChannelTransport || typeof QWebChannel === 'undefined')
    return;

  function plain(value) {
    var type = typeof value;
    // The channel's message parser drops U+FEFF: such texts travel escaped.
    if (type === 'string' && value.indexOf('\uFEFF') >= 0)
      return { type: 'escaped-string', value: value.replace(/\\/g, '\\\\').replace(/\uFEFF/g, '\\uFEFF') };
    if (type === 'string' || type === 'boolean' || type === 'number')
      return { type: type, value: value };
    return { type: type, value: null };
  }

  new QWebChannel(qt.webChannelTransport, function (channel) {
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

    host.callRequested.connect(function (id, name, args) {
      var ok = false, result = plain(undefined);
      try {
        var fn = window[name];
        if (typeof fn === 'function') {
          result = plain(fn.apply(window, args));
          ok = true;
        }
      } catch (e) {
        ok = false;
      }
      host.callFinished(id, ok, result.type, result.value);
    });

    // Change tracking: deltas are batched and sent a moment after the edit.
    var pending = [], timer = 0;
    function flush() {
      timer = 0;
      if (pending.length) {
        var batch = pending;
        pending = [];
        host.textDeltas(batch);
      }
    }
    window.zarnikStartTracking = function () {
      var doc = editor.session.getDocument();
      if (!doc.$zarnikTracked) {
        doc.$zarnikTracked = true;
        doc.on('change', function (d) {
          pending.push([d.action === 'insert' ? 1 : 0, d.start.row, d.start.column,
                        d.end.row, d.end.column, d.lines]);
          if (!timer)
            timer = setTimeout(flush, 150);
        });
      }
      return doc.getNewLineCharacter();
    };
    window.zarnikFlushChanges = function () { flush(); return true; };

    host.pageReady();
  });
})();
