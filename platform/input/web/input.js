// The input backend's browser side.
mergeInto(LibraryManager.library, {
  // A phone or tablet: a coarse pointer or any touch point.
  ozrith_web_input_is_touch_device: function () {
    var coarse = window.matchMedia && window.matchMedia('(pointer: coarse)').matches;
    return (coarse || navigator.maxTouchPoints > 0) ? 1 : 0;
  },

  // Emscripten's event callbacks know no pointer events: a cancelled pointer is passed on with
  // its point in the target's CSS pixels, as the mouse callbacks give theirs.
  ozrith_web_input_on_pointer_cancel: function (target, callback) {
    var element = document.querySelector(UTF8ToString(target));
    if (!element || !window.PointerEvent) return;
    element.addEventListener('pointercancel', function (e) {
      var box = element.getBoundingClientRect();
      {{{ makeDynCall('vdd', 'callback') }}}(e.clientX - box.left, e.clientY - box.top);
    });
  },
});
