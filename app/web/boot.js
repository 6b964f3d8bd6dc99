// The page's start, before main(): the list of assets, the sprites and fonts, and the saved data
// folder from IndexedDB are all loaded first, so the game reads its saves and measures its text
// exactly as on the desktop. window.ozrith.ready settles when the first frame is drawn (or the
// start fails: the one-line reason is then shown on the page and logged as an error).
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
  // The game's log lines are notes, not errors.
  Module['print'] = function (text) { console.log(text); };
  Module['printErr'] = function (text) { console.warn(text); };

  var loaded = function () {
    var spinner = document.getElementById('loading');
    if (spinner) spinner.hidden = true;
  };
  Module['ozrithStarted'] = function (info) {
    loaded();
    settle.resolve(info);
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
  // objects exist once this whole script has run: a promise callback runs no sooner.
  var assets = Promise.resolve().then(function () {
    return fetch('assets/manifest.txt');
  }).then(function (r) {
    if (!r.ok) throw new Error("cannot find the game's assets (assets/manifest.txt)");
    return r.text();
  }).then(function (text) {
    var lines = text.split('\n').filter(function (l) { return l.length > 0; });
    Module['ozrithAssetList'] = lines;
    OzrithAudio.open('assets/audio');  // its clips load on the side; the game starts without them
    return OzrithRender.fetchAll('assets', lines);
  });

  // The same folder as WebStorage::DATA_FOLDER.
  var dataFolder = '/ozrith';
  Module['preRun'] = Module['preRun'] || [];
  Module['preRun'].push(function () {
    addRunDependency('ozrith-boot');
    Promise.all([OzrithStorage.mount(dataFolder), assets.then(function () {
      OzrithRender.install('/assets');
    })]).then(function () {
      removeRunDependency('ozrith-boot');
    }, function (error) {
      Module['ozrithFail']('ozrith: ' + error.message);
    });
  });
})();
