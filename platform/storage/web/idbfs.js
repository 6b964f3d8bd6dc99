// The data folder on emscripten's IndexedDB file system. The page mounts and loads it before the
// game starts (nothing may read a save before that); afterwards the folder is written back after
// every change. A write back reads the whole folder as it is at that moment and stores it in one
// IndexedDB transaction, so a file lands whole or not at all.
mergeInto(LibraryManager.library, {
  $OzrithStorage__deps: ['$FS', '$IDBFS'],
  $OzrithStorage: {
    folder: null,
    busy: false,     // a write back is running
    again: false,    // another one was asked for meanwhile
    writes: 0,       // completed write backs, for tests
    failed: false,

    mount: function (folder) {
      OzrithStorage.folder = folder;
      FS.mkdirTree(folder);
      FS.mount(IDBFS, {}, folder);
      if (navigator.storage && navigator.storage.persist) {
        // Ask the browser not to clear the saves under storage pressure; a refusal changes nothing.
        navigator.storage.persist().catch(function () {});
      }
      return new Promise(function (resolve) {
        FS.syncfs(true, function (error) {
          if (error) {
            // Private windows and blocked storage: play on with a folder that lasts the visit.
            console.warn('ozrith: the saved games cannot be loaded (' + error + '); playing without them');
            OzrithStorage.failed = true;
          }
          resolve();
        });
      });
    },

    // A file replaced or deleted while a write back runs can make that one fail; the write back
    // asked for by the change then stores the folder as it is.
    sync: function () {
      if (!OzrithStorage.folder || OzrithStorage.failed) return;
      if (OzrithStorage.busy) {
        OzrithStorage.again = true;
        return;
      }
      OzrithStorage.busy = true;
      FS.syncfs(false, function (error) {
        OzrithStorage.busy = false;
        if (error && !OzrithStorage.again) {
          console.warn('ozrith: cannot store the saved games: ' + error);
        } else if (!error) {
          OzrithStorage.writes++;
        }
        if (OzrithStorage.again) {
          OzrithStorage.again = false;
          OzrithStorage.sync();
        }
      });
    },
  },

  ozrith_web_storage_sync__deps: ['$OzrithStorage'],
  ozrith_web_storage_sync: function () {
    OzrithStorage.sync();
  },

  // The event log is appended to without the storage layer; it is written back with the rest
  // when the page goes to the background (often the last moment a phone gives a tab).
  ozrith_web_storage_sync_when_hidden__deps: ['$OzrithStorage'],
  ozrith_web_storage_sync_when_hidden: function () {
    document.addEventListener('visibilitychange', function () {
      if (document.visibilityState === 'hidden') OzrithStorage.sync();
    });
    window.addEventListener('pagehide', function () { OzrithStorage.sync(); });
  },
});
