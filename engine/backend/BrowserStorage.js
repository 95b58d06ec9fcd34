// The page's data folder on IndexedDB (Emscripten's IDBFS), merged into the
// page as a JavaScript library.
//
// At start the folder's records are checked, any record that is not a file
// or folder of ours (damaged, or written by something else) is moved aside to
// the "ornaly-aside" database with a logged error, and the rest is loaded.
// Afterwards every fsync of a file in the folder (SQLite's commit, the
// credential files' atomic write) marks the folder dirty, and the folder is
// written back to IndexedDB right after the frame; the page runs no further
// frame until that write is done, so a save is in IndexedDB before the game
// goes on. A save made as the page goes away is kept in a journal in
// localStorage (synchronous, so it survives the page) until the next start
// has written it to IndexedDB. A browser that refuses IndexedDB, or a full one, leaves the game
// running on memory only; the reason is logged and told to the page once.

mergeInto(LibraryManager.library, {
  $OrnalyStorage__deps: ['$FS', '$IDBFS'],
  $OrnalyStorage: {
    mount: null,      // mount point ("/data"), or null before mounting
    persistent: false,
    dirty: false,
    syncing: false,
    syncs: 0,         // completed write-backs
    told: false,

    tell: function(reason) {
      console.error('ornaly storage: ' + reason);
      if (OrnalyStorage.told) return;
      OrnalyStorage.told = true;
      if (Module['onStorageProblem']) Module['onStorageProblem'](reason);
    },

    // A record IDBFS can load: a folder or file entry under the mount point.
    isOurs: function(key, entry) {
      if (typeof key !== 'string' || !key.startsWith(OrnalyStorage.mount + '/')) return false;
      if (!entry || typeof entry !== 'object' || typeof entry.mode !== 'number') return false;
      var time = entry.timestamp;
      if (!(time instanceof Date) && typeof time !== 'number') return false;
      if (FS.isDir(entry.mode)) return true;
      return FS.isFile(entry.mode) && ArrayBuffer.isView(entry.contents);
    },

    // Moves every record that is not ours to "ornaly-aside", then calls done().
    moveAsideForeign: function(done) {
      IDBFS.getDB(OrnalyStorage.mount, function(error, db) {
        if (error) return done(error);
        var foreign = [];
        var read;
        try {
          read = db.transaction([IDBFS.DB_STORE_NAME], 'readonly').objectStore(IDBFS.DB_STORE_NAME).openCursor();
        } catch (e) {
          return done(e);
        }
        read.onerror = function() { done(read.error); };
        read.onsuccess = function() {
          var cursor = read.result;
          if (cursor) {
            if (!OrnalyStorage.isOurs(cursor.key, cursor.value)) foreign.push([cursor.key, cursor.value]);
            cursor.continue();
            return;
          }
          if (!foreign.length) return done(null);
          OrnalyStorage.keepAside(foreign, function(keepError) {
            if (keepError) console.error('ornaly storage: cannot keep the damaged records aside: ' + keepError);
            var remove = db.transaction([IDBFS.DB_STORE_NAME], 'readwrite');
            foreign.forEach(function(record) { remove.objectStore(IDBFS.DB_STORE_NAME).delete(record[0]); });
            remove.oncomplete = function() {
              console.error('ornaly storage: ' + foreign.length + ' damaged or foreign record(s) in ' +
                            OrnalyStorage.mount + ' moved aside to the "ornaly-aside" database');
              done(null);
            };
            remove.onerror = function() { done(remove.error); };
          });
        };
      });
    },

    keepAside: function(records, done) {
      var open;
      try {
        open = indexedDB.open('ornaly-aside', 1);
      } catch (e) {
        return done(e);
      }
      open.onupgradeneeded = function() { open.result.createObjectStore('records'); };
      open.onerror = function() { done(open.error); };
      open.onsuccess = function() {
        var when = new Date().toISOString();
        var write = open.result.transaction(['records'], 'readwrite');
        records.forEach(function(record) {
          var value;
          try {
            value = structuredClone(record[1]);
          } catch (e) {
            value = String(record[1]);
          }
          write.objectStore('records').put(value, when + ' ' + String(record[0]));
        });
        write.oncomplete = function() { done(null); };
        write.onerror = function() { done(write.error); };
      };
    },

    writeBack: function() {
      if (OrnalyStorage.syncing || !OrnalyStorage.dirty) return;
      OrnalyStorage.syncing = true;
      OrnalyStorage.dirty = false;
      FS.syncfs(false, function(error) {
        OrnalyStorage.syncing = false;
        OrnalyStorage.syncs++;
        if (error) OrnalyStorage.tell('your progress could not be saved in this browser (' + error + ')');
        else if (!OrnalyStorage.dirty) OrnalyStorage.dropJournal();
        if (OrnalyStorage.dirty) OrnalyStorage.writeBack();
      });
    },

    // The page is going away (closed, reloaded, navigated from): a write to
    // IndexedDB started now would be cut off with the page, so the folder's
    // files go into the page's synchronous storage (localStorage) as a
    // journal instead. The next start applies it over what IndexedDB holds and
    // writes it back; each completed write-back drops it.
    journalKey: function() { return 'ornaly-journal:' + OrnalyStorage.mount; },

    writeJournal: function() {
      try {
        var files = {};
        IDBFS.getLocalSet(FS.lookupPath(OrnalyStorage.mount).node.mount, function(error, local) {
          if (error) throw error;
          Object.keys(local.entries).forEach(function(path) {
            var stat = FS.stat(path);
            if (!FS.isFile(stat.mode)) return;
            var bytes = FS.readFile(path), text = '';
            for (var i = 0; i < bytes.length; i += 0x8000) {
              text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
            }
            files[path] = {mode: stat.mode, time: stat.mtime.getTime(), data: btoa(text)};
          });
        });
        localStorage.setItem(OrnalyStorage.journalKey(), JSON.stringify({files: files}));
      } catch (e) {
        OrnalyStorage.tell('your progress could not be saved in this browser (' + e + ')');
      }
    },

    // Applies a journal left by the last page, then calls done().
    applyJournal: function(done) {
      var text = null;
      try {
        text = localStorage.getItem(OrnalyStorage.journalKey());
      } catch (e) {}
      if (!text) return done();
      var files;
      try {
        files = JSON.parse(text).files;
        Object.keys(files).forEach(function(path) {
          if (!path.startsWith(OrnalyStorage.mount + '/') || typeof files[path].data !== 'string') throw 'bad entry';
        });
      } catch (e) {
        console.error('ornaly storage: the last page\'s journal is damaged (' + e + '); moved aside to the ' +
                      '"ornaly-aside" database');
        return OrnalyStorage.keepAside([[OrnalyStorage.journalKey(), text]], function() {
          OrnalyStorage.dropJournal();
          done();
        });
      }
      Object.keys(files).forEach(function(path) {
        var raw = atob(files[path].data), bytes = new Uint8Array(raw.length);
        for (var i = 0; i < raw.length; i++) bytes[i] = raw.charCodeAt(i);
        FS.writeFile(path, bytes);
        FS.utime(path, files[path].time, files[path].time);
      });
      OrnalyStorage.dirty = true;
      OrnalyStorage.writeBack();
      done();
    },

    dropJournal: function() {
      try {
        localStorage.removeItem(OrnalyStorage.journalKey());
      } catch (e) {}
    },

    written: function(fd) {
      if (!OrnalyStorage.persistent) return;
      var stream = FS.getStream(fd);
      if (!stream || !stream.path || !stream.path.startsWith(OrnalyStorage.mount)) return;
      if (Module['leaving']) OrnalyStorage.writeJournal();
      if (!OrnalyStorage.dirty && !OrnalyStorage.syncing) setTimeout(OrnalyStorage.writeBack, 0);
      OrnalyStorage.dirty = true;
    },
  },

  // Mounts the data folder and loads it; ready(1) once loaded from IndexedDB,
  // ready(0) when the browser refused it (the folder then lives in memory).
  ornaly_storage_mount__deps: ['$OrnalyStorage'],
  ornaly_storage_mount: function(pathPtr, ready) {
    var path = UTF8ToString(pathPtr);
    var finish = function(persistent, reason) {
      OrnalyStorage.persistent = persistent;
      if (!persistent) {
        try { FS.unmount(path); } catch (e) {}
        try { FS.mkdir(path); } catch (e) {}
        OrnalyStorage.tell('this browser refused the game\'s storage, so progress lasts only while the page is ' +
                           'open (' + reason + ')');
      }
      {{{ makeDynCall('vi', 'ready') }}}(persistent ? 1 : 0);
    };
    try {
      if (typeof indexedDB === 'undefined' || !indexedDB) return finish(false, 'no IndexedDB');
      try { FS.mkdir(path); } catch (e) {}
      FS.mount(IDBFS, {}, path);
      OrnalyStorage.mount = path;
    } catch (e) {
      return finish(false, String(e));
    }
    OrnalyStorage.moveAsideForeign(function(error) {
      if (error) return finish(false, String(error));
      FS.syncfs(true, function(loadError) {
        if (loadError) return finish(false, String(loadError));
        OrnalyStorage.persistent = true;
        OrnalyStorage.applyJournal(function() { finish(true, ''); });
      });
    });
  },

  // True while a write-back is pending or running: the page waits for it.
  ornaly_storage_busy__deps: ['$OrnalyStorage'],
  ornaly_storage_busy: function() {
    return OrnalyStorage.dirty || OrnalyStorage.syncing ? 1 : 0;
  },

  ornaly_storage_syncs__deps: ['$OrnalyStorage'],
  ornaly_storage_syncs: function() {
    return OrnalyStorage.syncs;
  },

  // fsync and fdatasync: the in-memory file is complete; its way to IndexedDB
  // starts after this frame.
  fd_sync__deps: ['$OrnalyStorage'],
  fd_sync__sig: 'ii',
  fd_sync: function(fd) {
    OrnalyStorage.written(fd);
    return 0;
  },
  __syscall_fdatasync__deps: ['$OrnalyStorage'],
  __syscall_fdatasync: function(fd) {
    OrnalyStorage.written(fd);
    return 0;
  },
});
