// Web Audio for the game. The context is made by start(), which the page calls once the first
// frame is up where sound may play before a touch, else at the player's first touch (making one
// takes a while, and no sound could play before then anyway); it stays suspended until
// the player's first touch, click or key (browsers allow no sound before one); it is suspended
// again while the page is hidden. Clips are Ogg Vorbis, or the MP3 beside each where the browser
// cannot decode Vorbis. A one-shot asked for while the context cannot play is dropped, never
// queued; a loop asked for before the context is made starts with it.
mergeInto(LibraryManager.library, {
  $OzrithAudio: {
    Context: null,
    ctx: null,
    master: null,
    folder: '',
    buffers: {},   // clip -> AudioBuffer, or null when it cannot be decoded
    loading: {},   // clip -> Promise of the buffer
    voices: {},    // voice id -> {clip, gain, source, volume}
    nextVoice: 1,
    unlocked: false,
    played: [],    // cues started, oldest first (bounded), for tests
    ext: 'ogg',

    // Called by the backend; the context waits for start().
    open: function (folder) {
      var A = OzrithAudio;
      if (A.folder) return;
      A.folder = folder;
      A.Context = window.AudioContext || window.webkitAudioContext || null;
      if (!A.Context) {
        console.warn('ozrith: this browser has no Web Audio; the game plays silent');
        return;
      }
      var probe = document.createElement('audio');
      A.ext = probe.canPlayType && probe.canPlayType('audio/ogg; codecs="vorbis"') !== '' ? 'ogg' : 'mp3';
    },

    // Called by the page once the first frame is on the screen.
    start: function () {
      var A = OzrithAudio;
      if (!A.Context || A.ctx) return;
      A.ctx = new A.Context();
      A.master = A.ctx.createGain();
      A.master.connect(A.ctx.destination);
      // Must run inside the gesture's own handler to count as one.
      var unlock = function () {
        A.unlocked = true;
        if (A.ctx.state !== 'running' && document.visibilityState !== 'hidden') A.ctx.resume();
      };
      ['touchend', 'pointerup', 'mousedown', 'keydown', 'click'].forEach(function (type) {
        window.addEventListener(type, unlock, true);
      });
      document.addEventListener('visibilitychange', function () {
        if (document.visibilityState === 'hidden') {
          A.ctx.suspend();
        } else if (A.unlocked) {
          A.ctx.resume();
        }
      });
      Object.keys(A.voices).forEach(function (id) { A.attach(A.voices[id]); });
      A.preload();
    },

    // A loop's voice gets its gain and its clip once there is a context.
    attach: function (voice) {
      var A = OzrithAudio;
      voice.gain = A.ctx.createGain();
      voice.gain.gain.value = voice.volume;
      voice.gain.connect(A.master);
      if (A.buffers[voice.clip] !== undefined) {
        A.startVoice(voice, A.buffers[voice.clip]);
      } else {
        A.load(voice.clip).then(function (buffer) { A.startVoice(voice, buffer); });
      }
    },

    // Every clip of the asset list starts loading.
    preload: function () {
      var A = OzrithAudio;
      (Module['ozrithAssetList'] || []).forEach(function (rel) {
        var m = /^audio\/(.*)\.ogg$/.exec(rel);
        if (m) A.load(m[1]);
      });
    },

    decode: function (url) {
      var A = OzrithAudio;
      return fetch(url).then(function (r) {
        if (!r.ok) throw new Error(url + ': ' + r.status);
        return r.arrayBuffer();
      }).then(function (data) {
        // The callback form: older Safari has no promise from decodeAudioData.
        return new Promise(function (resolve, reject) { A.ctx.decodeAudioData(data, resolve, reject); });
      });
    },

    load: function (clip) {
      var A = OzrithAudio;
      if (!A.ctx) return Promise.resolve(null);
      if (A.loading[clip]) return A.loading[clip];
      var other = A.ext === 'ogg' ? 'mp3' : 'ogg';
      var base = A.folder + '/' + clip + '.';
      A.loading[clip] = A.decode(base + A.ext).catch(function () {
        return A.decode(base + other);
      }).then(function (buffer) {
        A.buffers[clip] = buffer;
        return buffer;
      }, function () {
        console.warn('ozrith: missing or unreadable sound: audio/' + clip + '.ogg');
        A.buffers[clip] = null;
        return null;
      });
      return A.loading[clip];
    },

    startVoice: function (voice, buffer) {
      var A = OzrithAudio;
      if (!buffer || voice.stopped) return;
      var source = A.ctx.createBufferSource();
      source.buffer = buffer;
      source.loop = true;  // the whole buffer repeats sample for sample: no seam
      source.connect(voice.gain);
      source.start();
      voice.source = source;
    },
  },

  ozrith_web_audio_open__deps: ['$OzrithAudio'],
  ozrith_web_audio_open: function (folder) {
    OzrithAudio.open(UTF8ToString(folder));
  },

  ozrith_web_audio_once__deps: ['$OzrithAudio'],
  ozrith_web_audio_once: function (clip, volume, pitch) {
    var A = OzrithAudio;
    var name = UTF8ToString(clip);
    if (!A.ctx) return;
    var buffer = A.buffers[name];
    if (buffer === undefined) A.load(name);
    if (!buffer || A.ctx.state !== 'running') return;
    var source = A.ctx.createBufferSource();
    source.buffer = buffer;
    source.playbackRate.value = pitch;
    var gain = A.ctx.createGain();
    gain.gain.value = volume;
    source.connect(gain);
    gain.connect(A.master);
    source.onended = function () { gain.disconnect(); };
    source.start();
    A.played.push(name);
    if (A.played.length > 256) A.played.shift();
  },

  // A loop starts now, or as soon as its clip is decoded.
  ozrith_web_audio_loop__deps: ['$OzrithAudio'],
  ozrith_web_audio_loop: function (clip, volume) {
    var A = OzrithAudio;
    if (!A.Context) return 0;
    var id = A.nextVoice++;
    var voice = { clip: UTF8ToString(clip), gain: null, source: null, volume: volume, stopped: false };
    A.voices[id] = voice;
    if (A.ctx) A.attach(voice);
    return id;
  },

  ozrith_web_audio_loop_volume__deps: ['$OzrithAudio'],
  ozrith_web_audio_loop_volume: function (id, volume) {
    var A = OzrithAudio;
    var voice = A.voices[id];
    if (!voice || voice.volume === volume) return;
    voice.volume = volume;
    if (!voice.gain) return;
    // A few milliseconds of smoothing: the fades step once a frame, and a bare step clicks.
    voice.gain.gain.setTargetAtTime(volume, A.ctx.currentTime, 0.01);
  },

  ozrith_web_audio_loop_stop__deps: ['$OzrithAudio'],
  ozrith_web_audio_loop_stop: function (id) {
    var A = OzrithAudio;
    var voice = A.voices[id];
    if (!voice) return;
    voice.stopped = true;
    if (voice.source) voice.source.stop();
    if (voice.gain) voice.gain.disconnect();
    delete A.voices[id];
  },
});
