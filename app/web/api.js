// The web entry's browser side: the command line's settings from the query string, the safe area
// from CSS, and window.ozrith for scripts and tests:
//
//   ozrith.ready        Promise: resolves (with {webgl, mobile}) once the saves are loaded and the
//                       first frame was drawn; rejects with the one-line message when start fails.
//   ozrith.run(lines)   runs driver script lines (one string with line breaks, or an array of
//                       lines) at the fixed 1/60 s frame time, synchronously, and returns what the
//                       desktop's --script prints: a string of JSON objects, one a line (with the
//                       trace lines when the page has ?trace=1). A failing line throws an Error
//                       whose message is the desktop's one-line error, with .output (the lines
//                       printed until then) and .exitCode (1, or 2 for a malformed script).
//   ozrith.dump()       the driver's dump as an object.
//   ozrith.state        the top of the game's state stack ("PLAY", ...), or null outside a game.
//   ozrith.waiting      true while a scene's first frame is held for its pictures: the game waits
//                       with it, and touches reach it once the frame is drawn.
//   ozrith.warmed       true once the code of the first game was run ahead while the title
//                       idled (the browser compiles each function at its first call).
//   ozrith.audio()      {state: the audio context's state, played: [cues started, oldest first],
//                       loops: [clips of the playing music voices], format: "ogg" or "mp3"}.
//   ozrith.synced()     Promise: resolves once no save the game queued is waiting to be written
//                       and no write back of the saves is waiting or running (the last one may
//                       have failed: it is then tried again later).
//   ozrith.storage()    {mode: "owner" (this tab saves), "guest" (another tab does) or "memory"
//                       (nothing can be saved), failing: the last write back failed, writes and
//                       failures: write backs that landed and that failed}.
//   ozrith.target(name) where a driver target ("deck:0", "board:2,3", "button:Play") is now:
//                       {x, y} in world units and {cssX, cssY} in CSS pixels of the page, for
//                       touches made through the browser; null when there is no such target.
//   ozrith.screenshot(path)  the PNG data address a script's `screenshot path` wrote, or null.
mergeInto(LibraryManager.library, {
  $OzrithApi: {
    args: null,
    arg: 0,

    // ?seed=N&size=WxH&safe-area=T,B&trace=1&no-sign-in&autoplay=1&replay=RECORD&speed=N, as
    // command-line words (RECORD is a game's record as text, the dump's "record").
    parseQuery: function () {
      var words = [];
      var params = new URLSearchParams(window.location.search);
      var valued = { 'seed': '--seed', 'size': '--size', 'safe-area': '--safe-area',
                     'leaderboard': '--leaderboard', 'replay': '--replay', 'speed': '--speed' };
      var flags = { 'trace': '--trace', 'no-sign-in': '--no-sign-in', 'autoplay': '--autoplay' };
      params.forEach(function (value, key) {
        if (valued[key]) {
          words.push(valued[key], value);
        } else if (flags[key] && value !== '0' && value !== 'false') {
          words.push(flags[key]);
        }
      });
      return words;
    },
  },

  ozrith_web_query_arg_count__deps: ['$OzrithApi'],
  ozrith_web_query_arg_count: function () {
    OzrithApi.args = OzrithApi.parseQuery();
    return OzrithApi.args.length;
  },

  ozrith_web_query_arg__deps: ['$OzrithApi'],
  ozrith_web_query_arg: function (i) {
    if (OzrithApi.arg) _free(OzrithApi.arg);
    OzrithApi.arg = allocateUTF8(OzrithApi.args[i]);
    return OzrithApi.arg;
  },

  // index.html keeps env(safe-area-inset-*) in custom properties; JS cannot read env() itself.
  ozrith_web_safe_area_css: function (top, bottom) {
    var style = getComputedStyle(document.documentElement);
    HEAPF64[top >> 3] = parseFloat(style.getPropertyValue('--safe-top')) || 0;
    HEAPF64[bottom >> 3] = parseFloat(style.getPropertyValue('--safe-bottom')) || 0;
  },

  ozrith_web_trace_line: function (line) {
    console.log(UTF8ToString(line));
  },

  ozrith_web_failed: function (message) {
    Module['ozrithFail'](UTF8ToString(message));
  },

  ozrith_web_started__deps: ['$OzrithApi', '$OzrithAudio', '$OzrithRender', '$OzrithStorage'],
  ozrith_web_started: function (infoJson) {
    var ozrith = window.ozrith;
    var info = JSON.parse(UTF8ToString(infoJson));
    var call = function (fn, text) {
      var ptr = allocateUTF8(text);
      try {
        return UTF8ToString(fn(ptr));
      } finally {
        _free(ptr);
      }
    };
    ozrith.info = info;
    ozrith.run = function (lines) {
      var text = Array.isArray(lines) ? lines.join('\n') : String(lines);
      var result = JSON.parse(call(_ozrith_web_run, text));
      if (result.exitCode !== 0) {
        var error = new Error(result.error);
        error.output = result.output;
        error.exitCode = result.exitCode;
        throw error;
      }
      return result.output;
    };
    ozrith.dump = function () {
      return JSON.parse(UTF8ToString(_ozrith_web_dump()));
    };
    Object.defineProperty(ozrith, 'state', {
      configurable: true,
      get: function () { return UTF8ToString(_ozrith_web_state()) || null; },
    });
    Object.defineProperty(ozrith, 'waiting', {
      configurable: true,
      get: function () { return _ozrith_web_waiting() !== 0; },
    });
    Object.defineProperty(ozrith, 'warmed', {
      configurable: true,
      get: function () { return _ozrith_web_warmed() !== 0; },
    });
    ozrith.audio = function () {
      var A = OzrithAudio;
      return {
        state: A.ctx ? A.ctx.state : 'none',
        played: A.played.slice(),
        loops: Object.keys(A.voices).map(function (id) { return A.voices[id].clip; }),
        format: A.ext,
      };
    };
    ozrith.synced = function () {
      return new Promise(function (resolve) {
        (function wait() {
          if (OzrithStorage.idle()) resolve();
          else setTimeout(wait, 10);
        })();
      });
    };
    ozrith.storage = function () {
      var S = OzrithStorage;
      return {mode: S.mode, failing: S.failing, writes: S.writes, failures: S.failures};
    };
    ozrith.target = function (name) {
      var t = JSON.parse(call(_ozrith_web_target, String(name)));
      return t.error === undefined ? t : null;
    };
    ozrith.screenshot = function (path) {
      return OzrithRender.screenshots[path] || null;
    };
    Module['ozrithStarted'](info);
  },
});
