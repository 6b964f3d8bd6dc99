// The data folder in the browser: a folder in memory (emscripten's MEMFS) whose files are kept in
// IndexedDB, one record a file keyed by its path, in the database and store that earlier builds
// of the game used, so their saves load as they are.
//
// - The stored files are read while the WebAssembly compiles, and written into the folder only
//   once the module exists (the folder's files live in its memory).
// - One tab at a time owns the saves (a Web Lock, or an election over a BroadcastChannel where
//   locks are missing). Another tab plays on the files as they were when it opened and stores
//   nothing, so it never deletes what the owner keeps; it says so once.
// - A write back stores only the files that changed since the last one that landed, and removes
//   only files this tab had and then removed: a file another writer added is never touched. All
//   of one write back is one transaction, so after a reload at any moment each file is its old
//   or its new version, never a torn one.
// - A write back that fails or does not end within `timeoutMs` is given up and tried again
//   later (sooner when the game changes a file again); none waits for another that hangs.
// - With no IndexedDB at all, or storage that fails, the game plays on with a folder that lasts
//   the visit, and the page says once that progress cannot be saved.
// - When the page is hidden, the game first finishes a move in flight, then the folder is
//   written back at once: it may be the last moment the page is given.
mergeInto(LibraryManager.library, {
  $OzrithStorage__deps: ['$FS'],
  $OzrithStorage: {
    DB_VERSION: 21,
    STORE: 'FILE_DATA',
    LOCK: 'ozrith-saves',
    JOURNAL: 'ozrith-saves-journal',
    NOTICE_FULL: "Progress can't be saved in this browser",
    NOTICE_GUEST: "The game is open in another tab: progress here isn't saved",

    folder: null,
    db: null,
    // 'loading', then 'owner' (saves), 'guest' (another tab saves) or 'memory' (nothing can).
    mode: 'loading',
    loaded: null,       // name -> bytes read at start, until the module takes them
    stored: {},         // path -> bytes as last landed in IndexedDB (or read from it)
    inFlight: 0,        // write backs started and not yet ended
    again: false,       // a change came while one was in flight
    scheduled: false,   // a write back is due in a task after this one
    savesDue: false,    // the game's queued saves land in a task after this one
    channel: null,      // the page's messages to itself, for those tasks
    laterQueue: [],
    retryTimer: null,
    retryMs: 1000,
    timeoutMs: 8000,    // a write back; tests may set window.ozrithStorageTimeoutMs before the start
    LOAD_TIMEOUT_MS: 10000,
    failing: false,
    logged: {},         // causes already logged this visit
    noticed: false,
    writes: 0,          // write backs that landed, for tests
    failures: 0,        // write backs that failed or timed out, for tests

    warnOnce: function (cause, line) {
      if (OzrithStorage.logged[cause]) return;
      OzrithStorage.logged[cause] = true;
      console.warn('ozrith: ' + line);
    },

    // One short notice over the game, once a visit, out of the way of the buttons and never in
    // the way of a touch.
    notice: function (text) {
      if (OzrithStorage.noticed) return;
      OzrithStorage.noticed = true;
      var show = function () {
        var box = document.getElementById('notice');
        if (!box) return;
        box.textContent = text;
        box.hidden = false;
        setTimeout(function () { box.classList.add('gone'); }, 6000);
      };
      if (document.readyState === 'loading') {
        document.addEventListener('DOMContentLoaded', show);
      } else {
        show();
      }
    },

    // Any step that may never answer (a blocked open, a hung lock) ends after `ms`.
    within: function (promise, ms, what) {
      return new Promise(function (resolve, reject) {
        var timer = setTimeout(function () { reject(new Error(what + ' timed out')); }, ms);
        promise.then(function (v) { clearTimeout(timer); resolve(v); },
                     function (e) { clearTimeout(timer); reject(e); });
      });
    },

    openDb: function () {
      var S = OzrithStorage;
      return S.within(new Promise(function (resolve, reject) {
        var request = indexedDB.open(S.folder, S.DB_VERSION);
        request.onupgradeneeded = function () {
          var db = request.result;
          if (!db.objectStoreNames.contains(S.STORE)) {
            db.createObjectStore(S.STORE).createIndex('timestamp', 'timestamp', {unique: false});
          }
        };
        request.onsuccess = function () {
          var db = request.result;
          db.onversionchange = function () { db.close(); if (S.db === db) S.db = null; };
          db.onclose = function () { if (S.db === db) S.db = null; };
          resolve(db);
        };
        request.onerror = function () { reject(request.error); };
      }), S.LOAD_TIMEOUT_MS, 'opening the store');
    },

    // True when this tab owns the saves.
    claim: function () {
      var S = OzrithStorage;
      var locks = typeof navigator !== 'undefined' && navigator.locks;
      if (locks && typeof locks.request === 'function') {
        return new Promise(function (resolve) {
          locks.request(S.LOCK, {ifAvailable: true}, function (lock) {
            resolve(lock !== null);
            // Held until the page goes.
            return lock !== null ? new Promise(function () {}) : undefined;
          }).catch(function () { resolve(true); });
        });
      }
      if (typeof BroadcastChannel !== 'function') return Promise.resolve(true);
      // Without locks: ask who owns the saves. An owner answers; of two tabs asking at once,
      // the one with the lower number takes them.
      return new Promise(function (resolve) {
        var channel = new BroadcastChannel(S.LOCK);
        var me = Math.random();
        var lost = false;
        var decided = false;
        channel.onmessage = function (e) {
          var m = e.data || {};
          if (m.owner) {
            lost = true;
          } else if (typeof m.ask === 'number') {
            if (decided && S.mode === 'owner') channel.postMessage({owner: true});
            else if (!decided && m.ask < me) lost = true;
          }
        };
        channel.postMessage({ask: me});
        setTimeout(function () {
          decided = true;
          if (lost) {
            channel.close();
          } else {
            channel.postMessage({owner: true});
          }
          resolve(!lost);
        }, 300);
      });
    },

    readAll: function (db) {
      var S = OzrithStorage;
      return S.within(new Promise(function (resolve, reject) {
        var files = {};
        var prefix = S.folder + '/';
        var tx = db.transaction(S.STORE, 'readonly');
        var cursor = tx.objectStore(S.STORE).openCursor();
        cursor.onsuccess = function () {
          var c = cursor.result;
          if (!c) return;
          var key = String(c.key);
          var value = c.value;
          if (key.startsWith(prefix) && key.indexOf('/', prefix.length) < 0 && value &&
              value.contents instanceof Uint8Array) {
            files[key.slice(prefix.length)] = value.contents;
          }
          c.continue();
        };
        tx.oncomplete = function () { resolve(files); };
        tx.onabort = function () { reject(tx.error || new Error('reading aborted')); };
      }), S.LOAD_TIMEOUT_MS, 'reading the store');
    },

    // At the page's start, before the module exists: who owns the saves, and what is stored.
    // Never fails: without a store the game plays with a folder that lasts the visit.
    load: function (folder) {
      var S = OzrithStorage;
      S.folder = folder;
      if (typeof window.ozrithStorageTimeoutMs === 'number') S.timeoutMs = window.ozrithStorageTimeoutMs;
      var idb = null;
      try {
        idb = typeof indexedDB !== 'undefined' ? indexedDB : null;
      } catch (e) {
        idb = null;  // storage blocked: even looking is refused
      }
      if (!idb) {
        S.mode = 'memory';
        S.loaded = {};
        S.warnOnce('none', 'this browser keeps no saved games here (no IndexedDB); playing without them');
        S.notice(S.NOTICE_FULL);
        return Promise.resolve();
      }
      var owner = S.within(S.claim(), S.LOAD_TIMEOUT_MS, 'the saves lock').catch(function () { return true; });
      return Promise.all([S.openDb(), owner]).then(function (both) {
        var db = both[0];
        return S.readAll(db).then(function (files) {
          S.loaded = files;
          if (both[1]) {
            S.replayJournal(files);
            S.db = db;
            S.mode = 'owner';
            if (navigator.storage && navigator.storage.persist) {
              // Asks the browser not to clear the saves under storage pressure; a refusal
              // changes nothing.
              navigator.storage.persist().catch(function () {});
            }
          } else {
            db.close();
            S.mode = 'guest';
            S.warnOnce('guest', 'the game is open in another tab, which keeps the saves; ' +
                       'this one stores nothing');
            S.notice(S.NOTICE_GUEST);
          }
        });
      }).catch(function (error) {
        S.mode = 'memory';
        S.loaded = S.loaded || {};
        S.warnOnce('none', 'the saved games cannot be loaded (' + error + '); playing without them');
        S.notice(S.NOTICE_FULL);
      });
    },

    // What a page going away could not be sure had landed is also kept in localStorage, which
    // is written at once (a browser may drop a transaction still running as the page goes).
    // The next visit that owns the saves takes it over what IndexedDB had; it goes once a write
    // back leaves nothing unstored.
    writeJournal: function () {
      var S = OzrithStorage;
      var c = S.changes();
      if (c.puts.length === 0 && c.removes.length === 0) return;
      var entries = {};
      c.puts.forEach(function (p) {
        var text = '';
        for (var i = 0; i < p.bytes.length; i += 0x8000) {
          text += String.fromCharCode.apply(null, p.bytes.subarray(i, i + 0x8000));
        }
        entries[p.path] = btoa(text);
      });
      c.removes.forEach(function (path) { entries[path] = null; });
      try {
        localStorage.setItem(S.JOURNAL, JSON.stringify(entries));
      } catch (e) {
        // no room or no localStorage: the transaction is all there is
      }
    },

    replayJournal: function (files) {
      var S = OzrithStorage;
      var entries = null;
      try {
        entries = JSON.parse(localStorage.getItem(S.JOURNAL) || 'null');
      } catch (e) {
        entries = null;
      }
      if (!entries || typeof entries !== 'object') return;
      var prefix = S.folder + '/';
      S.journalTaken = {};
      S.journalRemoved = {};
      Object.keys(entries).forEach(function (path) {
        if (!path.startsWith(prefix) || path.indexOf('/', prefix.length) >= 0) return;
        var name = path.slice(prefix.length);
        if (entries[path] === null) {
          if (files[name]) S.journalRemoved[path] = files[name];
          delete files[name];
          return;
        }
        try {
          var text = atob(entries[path]);
          var bytes = new Uint8Array(text.length);
          for (var i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
          S.journalTaken[path] = files[name] || null;
          files[name] = bytes;
        } catch (e) {
          // a damaged entry: IndexedDB's version stands
        }
      });
    },

    clearJournal: function () {
      try {
        localStorage.removeItem(OzrithStorage.JOURNAL);
      } catch (e) {
        // no localStorage
      }
    },

    // Once the module exists (preRun): the stored files go into the folder.
    install: function () {
      var S = OzrithStorage;
      S.fixRename();
      FS.mkdirTree(S.folder);
      var files = S.loaded || {};
      S.loaded = null;
      Object.keys(files).forEach(function (name) {
        var path = S.folder + '/' + name;
        try {
          FS.writeFile(path, files[name]);
          var taken = S.journalTaken && path in S.journalTaken;
          if (!taken) {
            S.stored[path] = files[name];
          } else if (S.journalTaken[path]) {
            S.stored[path] = S.journalTaken[path];  // so the journal's version is written back
          }
        } catch (e) {
          S.warnOnce('install ' + name, 'cannot load the saved ' + name + ' (' + e + ')');
        }
      });
      if (S.journalTaken) {
        // What the journal brought is stored now (IndexedDB's versions count as stored).
        Object.keys(S.journalRemoved).forEach(function (path) {
          S.stored[path] = S.journalRemoved[path];
        });
        S.sync();
      }
      S.watchHidden();
    },

    // A rename over an existing file leaves the replaced file in the file system's name cache;
    // once the new file is removed, that stale one is found again under its name (a removed
    // stored game came back). The replaced one leaves the cache with the rename.
    fixRename: function () {
      if (FS.ozrithRenameFixed) return;
      FS.ozrithRenameFixed = true;
      var rename = FS.rename;
      FS.rename = function (oldPath, newPath) {
        var replaced = null;
        try {
          replaced = FS.lookupPath(newPath).node;
        } catch (e) {
          replaced = null;
        }
        rename(oldPath, newPath);
        if (replaced && !FS.isDir(replaced.mode) && FS.lookupPath(newPath).node !== replaced) {
          FS.hashRemoveNode(replaced);
        }
      };
    },

    isTemporary: function (name) {
      return /\.tmp(-[A-Za-z0-9-]+)?$/.test(name);
    },

    // A plain loop: the event log alone can be a megabyte, compared at every write back.
    same: function (a, b) {
      if (a.length !== b.length) return false;
      for (var i = 0; i < a.length; i++) {
        if (a[i] !== b[i]) return false;
      }
      return true;
    },

    // What changed in the folder since the last write back that landed.
    changes: function () {
      var S = OzrithStorage;
      var puts = [];
      var seen = {};
      var names = [];
      try {
        names = FS.readdir(S.folder);
      } catch (e) {
        names = [];  // the folder has gone: the game makes it again with its next write
      }
      names.forEach(function (name) {
        if (name === '.' || name === '..' || S.isTemporary(name)) return;
        var path = S.folder + '/' + name;
        var stat = FS.stat(path);
        if (!FS.isFile(stat.mode)) return;
        seen[path] = true;
        var bytes = FS.readFile(path);
        var old = S.stored[path];
        if (old && S.same(old, bytes)) return;
        puts.push({path: path, bytes: bytes, mode: stat.mode});
      });
      var removes = Object.keys(S.stored).filter(function (path) { return !seen[path]; });
      return {puts: puts, removes: removes};
    },

    // Runs fn in a task of its own, after the frame that asked has been shown: a message to the
    // page itself, which timers' clamping never delays.
    later: function (fn) {
      var S = OzrithStorage;
      if (!S.channel && typeof MessageChannel === 'function') {
        S.channel = new MessageChannel();
        S.channel.port1.onmessage = function () {
          var next = S.laterQueue.shift();
          if (next) next();
        };
      }
      if (S.channel) {
        S.laterQueue.push(fn);
        S.channel.port2.postMessage(0);
      } else {
        setTimeout(fn, 0);
      }
    },

    // The game's queued saves land in the task after the frame (the page going away lands them
    // at once, before its last write back).
    runSaves: function () {
      var S = OzrithStorage;
      if (S.savesDue) return;
      S.savesDue = true;
      S.later(function () {
        S.savesDue = false;
        if (!runtimeInitialized) return;
        try {
          _ozrith_web_storage_run();
        } catch (e) {
          console.error('ozrith: ' + e);
        }
      });
    },

    // Asked for by every change the game makes: one write back in a task after the frame covers
    // all the changes of a frame.
    sync: function () {
      var S = OzrithStorage;
      if (S.mode !== 'owner' || S.scheduled) return;
      S.scheduled = true;
      S.later(function () {
        if (!S.scheduled) return;  // the page going away wrote back already
        S.scheduled = false;
        S.writeBack(false);
      });
    },

    retryLater: function () {
      var S = OzrithStorage;
      if (S.retryTimer !== null) return;
      S.retryTimer = setTimeout(function () {
        S.retryTimer = null;
        S.writeBack(false);
      }, S.retryMs);
      S.retryMs = Math.min(S.retryMs * 2, 30000);
    },

    // `now`: start at once even while another write back is in flight (the page is going).
    writeBack: function (now) {
      var S = OzrithStorage;
      if (S.mode !== 'owner') return;
      if (S.inFlight > 0 && !now) {
        S.again = true;
        return;
      }
      var c = S.changes();
      if (c.puts.length === 0 && c.removes.length === 0) {
        if (S.inFlight === 0) S.clearJournal();  // everything is in IndexedDB
        return;
      }
      if (!S.db) {
        // The connection went (a failure, a timeout): a new one, then the write back.
        S.inFlight++;
        S.openDb().then(function (db) {
          S.db = db;
          S.inFlight--;
          S.writeBack(true);
        }, function (error) {
          S.inFlight--;
          S.failed(error);
          S.afterWriteBack();
        });
        return;
      }
      S.inFlight++;
      var ended = false;
      var tx = null;
      var timer = null;
      var end = function (error) {
        if (ended) return;
        ended = true;
        clearTimeout(timer);
        S.inFlight--;
        if (error) {
          S.failed(error);
        } else {
          c.puts.forEach(function (p) { S.stored[p.path] = p.bytes; });
          c.removes.forEach(function (path) { delete S.stored[path]; });
          S.writes++;
          if (S.failing) {
            S.failing = false;
            S.logged = {};
            console.log('ozrith: the saved games are stored again');
          }
          S.retryMs = 1000;
          if (S.inFlight === 0) {
            var left = S.changes();
            if (left.puts.length === 0 && left.removes.length === 0) S.clearJournal();
          }
        }
        S.afterWriteBack();
      };
      try {
        tx = S.db.transaction(S.STORE, 'readwrite');
        var store = tx.objectStore(S.STORE);
        c.puts.forEach(function (p) {
          store.put({timestamp: new Date(), mode: p.mode, contents: p.bytes}, p.path);
        });
        c.removes.forEach(function (path) { store.delete(path); });
        // Committed now rather than when this task ends: the page may be going.
        if (typeof tx.commit === 'function') tx.commit();
      } catch (error) {
        // A full store may refuse a put at once; nothing of this write back lands.
        try { if (tx) tx.abort(); } catch (e) { /* already ended */ }
        if (error && error.name === 'InvalidStateError') S.db = null;
        end(error);
        return;
      }
      tx.oncomplete = function () { end(null); };
      tx.onabort = function () { end(tx.error || new Error('the write was aborted')); };
      timer = setTimeout(function () {
        try { tx.abort(); } catch (e) { /* already ended */ }
        // A connection that hangs once may hang again: the next write back opens a new one.
        var db = S.db;
        S.db = null;
        if (db) db.close();
        end(new Error('the write did not end within ' + S.timeoutMs + ' ms'));
      }, S.timeoutMs);
    },

    failed: function (error) {
      var S = OzrithStorage;
      S.failures++;
      S.failing = true;
      var name = (error && error.name) || 'Error';
      S.warnOnce('write ' + name, 'cannot store the saved games (' + error + '); trying again');
      S.notice(S.NOTICE_FULL);
      S.retryLater();
    },

    afterWriteBack: function () {
      var S = OzrithStorage;
      if (S.again && S.inFlight === 0) {
        S.again = false;
        S.writeBack(false);
      }
    },

    // Nothing waits to be written back (the last try may have failed; it is retried later).
    idle: function () {
      var S = OzrithStorage;
      return S.inFlight === 0 && !S.again && !S.scheduled && !S.savesDue;
    },

    watchHidden: function () {
      var S = OzrithStorage;
      var going = function () {
        if (S.mode !== 'owner') return;
        // The game finishes a die's landing and stores it before the page stops giving frames.
        if (typeof _ozrith_web_page_hidden === 'function' && runtimeInitialized) {
          try {
            _ozrith_web_page_hidden();
          } catch (e) {
            console.error('ozrith: ' + e);
          }
        }
        S.scheduled = false;
        S.writeBack(true);
        S.writeJournal();
      };
      document.addEventListener('visibilitychange', function () {
        if (document.visibilityState === 'hidden') going();
      });
      window.addEventListener('pagehide', going);
    },
  },

  ozrith_web_storage_later__deps: ['$OzrithStorage'],
  ozrith_web_storage_later: function () {
    OzrithStorage.runSaves();
  },

  ozrith_web_storage_sync__deps: ['$OzrithStorage'],
  ozrith_web_storage_sync: function () {
    OzrithStorage.sync();
  },
});
