// Page set-up that the host's start-up scripts rely on: module paths, the
// former mode names of the language table, Emmet's core, the caret's blink and
// the size above which Ace's background syntax worker stays off.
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

  // Emmet's core ships beside the page; never fetch it from elsewhere.
  if (window.emmet) {
    ace.require('ace/ext/emmet').setCore(window.emmet);
  }

  // The caret blinks by two timed steps a second. As an endless CSS
  // animation it keeps the compositor drawing frames all the time, even
  // while nothing happens.
  ace.require('ace/lib/dom').HAS_CSS_ANIMATION = false;

  // Texts longer than this (UTF-16 units) are edited without the syntax
  // worker: on a 10 MB file it keeps the page busy for half a minute.
  window.zarnikWorkerLimit = 1000000;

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
})();
