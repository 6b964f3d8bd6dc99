// The input backend's browser side.
mergeInto(LibraryManager.library, {
  // A phone or tablet: a coarse pointer or any touch point.
  ozrith_web_input_is_touch_device: function () {
    var coarse = window.matchMedia && window.matchMedia('(pointer: coarse)').matches;
    return (coarse || navigator.maxTouchPoints > 0) ? 1 : 0;
  },
});
