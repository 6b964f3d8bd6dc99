// The render device's browser side: the sprites as SVG images and the fonts as FontFaces. The
// fonts and the SVG texts are loaded before the game starts (it measures its text and reads the
// pictures' sizes while it builds the first scene); an image is decoded when a frame first needs
// it, the rest once the first frame is up, one picture a task. Pictures become textures a band of
// rows at a time (WebRenderDevice shares the bands out between frames), each band rasterized into
// a canvas of its own that is let go as soon as its pixels are uploaded.
mergeInto(LibraryManager.library, {
  $OzrithRender__deps: ['$FS'],
  $OzrithRender: {
    images: {},       // sprite path in the file system -> decoded <img>
    decoding: {},     // sprite path -> Promise of its decoded <img>
    queue: [],        // sprite paths waiting to be decoded, those a frame asked for first
    queued: {},
    timer: null,
    rest: [],         // what decodeRest() waits on
    sources: {},      // sprite path -> its SVG text
    scratch: null,    // the 2D canvas of the rasterization under way, released once uploaded
    measurer: null,   // a 1 x 1 2D canvas that only measures text
    screenshots: {},  // path -> PNG data address of the frame written there

    // Loads every font the asset list names and the text of every sprite (kept for install()):
    // the sprites come packed in one JSON file, from each one's path to its SVG text.
    texts: {},
    fetchAll: function (root, lines) {
      var jobs = [];
      lines.forEach(function (rel) {
        var url = root + '/' + rel;
        if (/\.json$/.test(rel)) {
          jobs.push(fetch(url).then(function (r) {
            if (!r.ok) throw new Error('missing asset: ' + rel);
            return r.json();
          }).then(function (pack) {
            Object.keys(pack).forEach(function (name) { OzrithRender.texts[name] = pack[name]; });
          }));
        } else if (/\.(woff2|ttf|otf)$/.test(rel)) {
          var family = rel.replace(/^.*\//, '').replace(/\.[^.]*$/, '');
          jobs.push(new FontFace(family, 'url(' + url + ')').load().then(function (face) {
            document.fonts.add(face);
          }, function () { throw new Error('missing asset: ' + rel); }));
        }
      });
      return Promise.all(jobs);
    },

    // Each SVG goes into the file system too, where the engine reads its size and slice borders.
    // The browser's own encoder makes the bytes: the file system's, written in script, takes a
    // phone tens of milliseconds over them all.
    install: function (mountPoint) {
      var encoder = new TextEncoder();
      Object.keys(OzrithRender.texts).forEach(function (rel) {
        var path = mountPoint + '/' + rel;
        var text = OzrithRender.texts[rel];
        FS.mkdirTree(path.replace(/\/[^\/]*$/, ''));
        FS.writeFile(path, encoder.encode(text));
        OzrithRender.sources[path] = text;
      });
      OzrithRender.texts = {};
    },

    // The decoded image of a sprite, decoded once however often it is asked for. A picture the
    // browser cannot read is named once and then drawn as nothing, as a missing one is. The image
    // reads its SVG from a data: address: an object URL costs a synchronous round trip to the
    // browser for each picture and stays registered until revoked, a data: address neither.
    decode: function (path) {
      var R = OzrithRender;
      if (R.decoding[path]) return R.decoding[path];
      var img = new Image();
      var text = R.sources[path];
      if (text !== undefined) img.src = 'data:image/svg+xml;charset=utf-8,' + encodeURIComponent(text);
      R.decoding[path] = img.decode().then(function () {
        R.images[path] = img;
        return img;
      }, function () {
        console.warn('ozrith: unreadable sprite: ' + path);
        R.images[path] = null;
        return null;
      });
      return R.decoding[path];
    },

    // Decoding an SVG lays out a document of its own, and one read from a data: address is
    // decoded at once, inside the call: so pictures are decoded one a task, those a frame waits
    // for (`soon`) ahead of the others.
    want: function (path, soon) {
      var R = OzrithRender;
      if (R.decoding[path]) return;
      if (R.queued[path]) {
        if (!soon) return;
        R.queue.splice(R.queue.indexOf(path), 1);
      }
      R.queued[path] = true;
      if (soon) R.queue.unshift(path);
      else R.queue.push(path);
      if (R.timer === null) R.timer = setTimeout(R.decodeNext, 0);
    },

    decodeNext: function () {
      var R = OzrithRender;
      R.timer = null;
      var path = R.queue.shift();
      if (path === undefined) return;
      delete R.queued[path];
      R.decode(path).then(R.restDone);
      if (R.queue.length) R.timer = setTimeout(R.decodeNext, 0);
    },

    restDone: function () {
      var R = OzrithRender;
      if (R.queue.length) return;
      var all = Object.keys(R.sources).every(function (p) { return R.images[p] !== undefined; });
      if (all) R.rest.splice(0).forEach(function (resolve) { resolve(); });
    },

    // Decodes the pictures no frame has needed yet; settles once every picture is decoded.
    decodeRest: function () {
      var R = OzrithRender;
      var promise = new Promise(function (resolve) { R.rest.push(resolve); });
      Object.keys(R.sources).forEach(function (path) { R.want(path, false); });
      R.restDone();
      return promise;
    },

    // A canvas of its own for each band of a picture or a text: phones cap the memory of all
    // canvases together (iOS refuses any more past it), so none is kept once its pixels are
    // uploaded. It is kept in memory, not on the GPU (that is what willReadFrequently asks for):
    // the GPU's canvas hands the rasterizing to the GPU's own queue, where the page cannot see
    // it, and with a software GPU that queue fell seconds behind and held the page up.
    context2d: function (w, h) {
      var c = OzrithRender.scratch = document.createElement('canvas');
      c.width = w;
      c.height = h;
      return c.getContext('2d', {willReadFrequently: true});
    },

    // The scratch canvas into the bound texture, its top row at row y.
    upload: function (y) {
      var c = OzrithRender.scratch;
      GLctx.pixelStorei(0x9241 /* UNPACK_PREMULTIPLY_ALPHA_WEBGL */, true);
      GLctx.texSubImage2D(GLctx.TEXTURE_2D, 0, 0, y, GLctx.RGBA, GLctx.UNSIGNED_BYTE, c);
      GLctx.pixelStorei(0x9241, false);
      // A canvas's memory goes when it has no size, whenever the collector comes.
      c.width = 0;
      c.height = 0;
      OzrithRender.scratch = null;
    },

    measure2d: function () {
      if (!OzrithRender.measurer) {
        OzrithRender.measurer = document.createElement('canvas');
        OzrithRender.measurer.width = 1;
        OzrithRender.measurer.height = 1;
      }
      return OzrithRender.measurer.getContext('2d');
    },

    font: function (family, px) {
      return px + 'px "' + family + '"';
    },
  },

  // The canvas's CSS size, as a resize observer last reported it: read once at the start, it is
  // never read from the layout again, so no frame forces the browser to lay the page out.
  ozrith_web_canvas_css_size__deps: ['$OzrithRender'],
  ozrith_web_canvas_css_size: function (out) {
    var R = OzrithRender;
    var canvas = Module['canvas'];
    if (!R.cssSize && canvas) {
      var rect = canvas.getBoundingClientRect();
      var size = R.cssSize = { w: rect.width, h: rect.height };
      if (typeof ResizeObserver !== 'undefined') {
        new ResizeObserver(function (entries) {
          var box = entries[entries.length - 1].contentRect;
          size.w = box.width;
          size.h = box.height;
        }).observe(canvas);
      } else {
        R.cssSize = null;  // an old browser: read each time, as before
      }
      HEAPF64[out >> 3] = size.w;
      HEAPF64[(out >> 3) + 1] = size.h;
      return;
    }
    HEAPF64[out >> 3] = R.cssSize ? R.cssSize.w : 0;
    HEAPF64[(out >> 3) + 1] = R.cssSize ? R.cssSize.h : 0;
  },

  // 1 when the sprite can be rasterized now; otherwise its decoding is started (or goes on) and 0.
  ozrith_web_sprite_ready__deps: ['$OzrithRender'],
  ozrith_web_sprite_ready: function (path) {
    var name = UTF8ToString(path);
    if (OzrithRender.images[name] !== undefined) return 1;
    OzrithRender.want(name, true);
    return 0;
  },

  ozrith_web_sprite_band__deps: ['$OzrithRender'],
  // Rows y to y + rows of the texture the picture makes at w x h (or of its part that starts at
  // (cropX, cropY) in pixels of the whole at w x h, texelW wide), rasterized and uploaded into the
  // bound texture. The browser draws the SVG as vectors at the target size, so every band comes
  // out as the same rows of the whole would.
  ozrith_web_sprite_band: function (path, w, h, cropX, cropY, texelW, y, rows) {
    var img = OzrithRender.images[UTF8ToString(path)];
    if (!img) return 0;
    var g = OzrithRender.context2d(texelW, rows);
    var sx = img.naturalWidth / w, sy = img.naturalHeight / h;
    if (cropX === 0 && cropY === 0 && y === 0 && texelW === w && rows === h) {
      g.drawImage(img, 0, 0, w, h);
    } else {
      g.drawImage(img, cropX * sx, (cropY + y) * sy, texelW * sx, rows * sy, 0, 0, texelW, rows);
    }
    OzrithRender.upload(y);
    return 1;
  },

  // White text on a clear canvas of the measured size, baseline at the font's ascent, into the
  // bound texture.
  ozrith_web_text_upload__deps: ['$OzrithRender'],
  ozrith_web_text_upload: function (family, px, text, w, h) {
    var font = OzrithRender.font(UTF8ToString(family), px);
    var g = OzrithRender.context2d(w, h);
    g.font = font;
    var m = g.measureText('Hg');
    g.fillStyle = '#ffffff';
    g.textBaseline = 'alphabetic';
    g.fillText(UTF8ToString(text), 0, Math.round(m.fontBoundingBoxAscent));
    OzrithRender.upload(0);
    return 1;
  },

  // Width as the sum of advances and height as the font's line box, both rounded as the desktop's
  // font renderer rounds them.
  ozrith_web_text_measure__deps: ['$OzrithRender'],
  ozrith_web_text_measure: function (family, px, text, out) {
    var g = OzrithRender.measure2d();
    g.font = OzrithRender.font(UTF8ToString(family), px);
    var m = g.measureText(UTF8ToString(text));
    HEAP32[out >> 2] = Math.ceil(m.width);
    HEAP32[(out >> 2) + 1] = Math.round(m.fontBoundingBoxAscent) + Math.round(m.fontBoundingBoxDescent);
  },

  ozrith_web_screenshot__deps: ['$OzrithRender'],
  ozrith_web_screenshot: function (path) {
    var canvas = Module['canvas'];
    if (!canvas) return 0;
    var name = UTF8ToString(path);
    var data = canvas.toDataURL('image/png');
    OzrithRender.screenshots[name] = data;
    try {
      var bytes = Uint8Array.from(atob(data.split(',')[1]), function (c) { return c.charCodeAt(0); });
      FS.writeFile(name, bytes);
    } catch (e) {
      return 0;
    }
    return 1;
  },
});
