// The services' browser side: vibration and links.
mergeInto(LibraryManager.library, {
  ozrith_web_can_vibrate: function () {
    return typeof navigator.vibrate === 'function' ? 1 : 0;
  },

  // The browser may refuse before the first touch; that is a silent no.
  ozrith_web_vibrate: function (pattern, count) {
    var p = [];
    for (var i = 0; i < count; i++) p.push(HEAP32[(pattern >> 2) + i]);
    try { navigator.vibrate(p); } catch (e) { /* not allowed here */ }
  },

  ozrith_web_open_url: function (url) {
    window.open(UTF8ToString(url), '_blank', 'noopener');
  },
});
