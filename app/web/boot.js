// The page's start, before main(): the list of assets, the fonts, the sprites' SVG texts (packed
// in one file) and the saved data folder from IndexedDB are all loaded first, so the game reads its
// saves and measures its text exactly as on the desktop. All of it starts at once, while the
// WebAssembly compiles, once the page's words are on the screen (index.html loads this script
// then, the WebGL context made already). The pictures are decoded as frames need them (platform/render/web/webgl.js),
// the rest of them once the first frame is on the screen, and the sound's context then or at the
// first touch (below). The page marks 'ozrith:first-frame' (performance.mark) when the first
// frame is drawn with every picture in it;
// window.ozrith.ready settles when, besides, every picture is decoded, so a script finds the whole
// game loaded (or the start fails: the one-line reason is then shown on the page and logged as an
// error).
(function () {
  var ozrith = window.ozrith = window.ozrith || {};
  var settle = {};
  ozrith.ready = new Promise(function (resolve, reject) {
    settle.resolve = resolve;
    settle.reject = reject;
  });
  // Nobody may be waiting for it; the failure is shown on the page all the same.
  ozrith.ready.catch(function () {});

  Module['canvas'] = document.getElementById('canvas');
  // The game's own log lines ("ozrith: ...") are information, not warnings; anything else the
  // runtime says on its error stream stays a warning.
  Module['print'] = function (text) { console.log(text); };
  Module['printErr'] = function (text) {
    if (text.indexOf('ozrith: ') === 0) console.info(text);
    else console.warn(text);
  };

  var loaded = function () {
    var spinner = document.getElementById('loading');
    if (spinner) spinner.hidden = true;
    var intro = document.getElementById('intro');
    if (intro) intro.hidden = true;
  };
  Module['ozrithStarted'] = function (info) {
    performance.mark('ozrith:first-frame');
    loaded();
    // What the first frame did not need waits until it is on the screen: the other pictures,
    // one a task, and the sound's context, which takes a phone a few hundred milliseconds to
    // make. Where the browser lets sound play before the player's first touch it is made then;
    // elsewhere at that first touch, click or key, when it can play at last.
    requestAnimationFrame(function () {
      setTimeout(function () {
        OzrithRender.decodeRest().then(function () { settle.resolve(info); });
      }, 0);
      var gestures = ['touchend', 'pointerup', 'mousedown', 'keydown', 'click'];
      var startSound = function () {
        gestures.forEach(function (type) { window.removeEventListener(type, startSound, true); });
        OzrithAudio.start();
        // Made inside the gesture: the context's own listeners start with the next one.
        var A = OzrithAudio;
        if (A.ctx) {
          A.unlocked = true;
          if (A.ctx.state !== 'running' && document.visibilityState !== 'hidden') A.ctx.resume();
        }
      };
      var allowed = navigator.getAutoplayPolicy && navigator.getAutoplayPolicy('audiocontext') === 'allowed';
      if (allowed) {
        setTimeout(function () { OzrithAudio.start(); }, 0);
      } else {
        gestures.forEach(function (type) { window.addEventListener(type, startSound, true); });
      }
    });
  };
  Module['ozrithFail'] = function (message) {
    loaded();
    console.error(message);
    var box = document.getElementById('message');
    if (box) {
      box.textContent = message;
      box.hidden = false;
    }
    settle.reject(new Error(message));
  };
  Module['onAbort'] = function (what) { Module['ozrithFail']('ozrith: stopped: ' + what); };

  // The asset list and everything on it are fetched while the WebAssembly loads. The library's
  // objects exist once this whole script has run. Each of the two starts in a task of its own,
  // after the one that runs this script: together they would hold the page for longer than a
  // phone's frame.
  var nextTask = function () {
    return new Promise(function (resolve) { setTimeout(resolve, 0); });
  };
  var assets = nextTask().then(function () {
    return fetch('assets/manifest.txt');
  }).then(function (r) {
    if (!r.ok) throw new Error("cannot find the game's assets (assets/manifest.txt)");
    return r.text();
  }).then(function (text) {
    var lines = text.split('\n').filter(function (l) { return l.length > 0; });
    Module['ozrithAssetList'] = lines;
    return OzrithRender.fetchAll('assets', lines);
  });

  // The same folder as WebStorage::DATA_FOLDER. The stored files are read while the WebAssembly
  // compiles; they go into the folder only in preRun, once the module's memory (which holds the
  // folder's files) exists.
  var dataFolder = '/ozrith';
  var saves = nextTask().then(function () { return OzrithStorage.load(dataFolder); });
  Module['preRun'] = Module['preRun'] || [];
  Module['preRun'].push(function () {
    // The canvas at its size on the screen before the game takes its WebGL context (the page
    // made it at that size already, unless the screen turned since): setting a size at all, even
    // the same one, makes the drawing buffer again.
    var canvas = Module['canvas'];
    if (canvas) {
      var box = canvas.getBoundingClientRect();
      var ratio = window.devicePixelRatio || 1;
      var w = Math.max(1, Math.round(box.width * ratio));
      var h = Math.max(1, Math.round(box.height * ratio));
      if (canvas.width !== w) canvas.width = w;
      if (canvas.height !== h) canvas.height = h;
    }
    addRunDependency('ozrith-boot');
    // Each in a task of its own, and main() in one after them: together they would keep the
    // page from a touch for longer than a phone's frame.
    var task = function (step) {
      return new Promise(function (resolve, reject) {
        setTimeout(function () {
          try {
            resolve(step());
          } catch (e) {
            reject(e);
          }
        }, 0);
      });
    };
    Promise.all([saves.then(function () {
      return task(function () { OzrithStorage.install(); });
    }), assets.then(function () {
      return task(function () { OzrithRender.install('/assets'); });
    })]).then(function () {
      setTimeout(function () { removeRunDependency('ozrith-boot'); }, 0);
    }, function (error) {
      Module['ozrithFail']('ozrith: ' + error.message);
    });
  });
})();
