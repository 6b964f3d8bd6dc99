// The render device's browser side: the sprites as SVG images and the fonts as FontFaces. The
// fonts and the SVG texts are loaded before the game starts (it measures its text and reads the
// pictures' sizes while it builds the first scene); an image is decoded when a frame first needs
// it, the rest one after another once the first frame is up. A frame that needs a picture still
// being decoded is not drawn: the canvas keeps the frame before it.
mergeInto(LibraryManager.library, {
  $OzrithRender__deps: ['$FS'],
  $OzrithRender: {
    images: {},       // sprite path in the file system -> decoded <img>
    decoding: {},     // sprite path -> Promise of its decoded <img>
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
    install: function (mountPoint) {
      Object.keys(OzrithRender.texts).forEach(function (rel) {
        var path = mountPoint + '/' + rel;
        var text = OzrithRender.texts[rel];
        FS.mkdirTree(path.replace(/\/[^\/]*$/, ''));
        FS.writeFile(path, text);
        OzrithRender.sources[path] = text;
      });
      OzrithRender.texts = {};
    },

    // The decoded image of a sprite, decoded once however often it is asked for. A picture the
    // browser cannot read is named once and then drawn as nothing, as a missing one is.
    decode: function (path) {
      var R = OzrithRender;
      if (R.decoding[path]) return R.decoding[path];
      var img = new Image();
      var text = R.sources[path];
      var url = text === undefined ? '' : URL.createObjectURL(new Blob([text], { type: 'image/svg+xml' }));
      img.src = url;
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

    // Decodes the pictures no frame has needed yet, one at a time so frames go on being drawn.
    decodeRest: function () {
      var R = OzrithRender;
      return Object.keys(R.sources).reduce(function (chain, path) {
        return chain.then(function () { return R.decode(path); });
      }, Promise.resolve());
    },

    // A canvas of its own for each picture or text: phones cap the memory of all canvases
    // together (iOS refuses any more past it), so none is kept once its pixels are uploaded.
    context2d: function (w, h) {
      var c = OzrithRender.scratch = document.createElement('canvas');
      c.width = w;
      c.height = h;
      return c.getContext('2d');
    },

    upload: function () {
      var c = OzrithRender.scratch;
      GLctx.pixelStorei(0x9241 /* UNPACK_PREMULTIPLY_ALPHA_WEBGL */, true);
      GLctx.texImage2D(GLctx.TEXTURE_2D, 0, GLctx.RGBA, GLctx.RGBA, GLctx.UNSIGNED_BYTE, c);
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
    OzrithRender.decode(name);
    return 0;
  },

  ozrith_web_sprite_upload__deps: ['$OzrithRender'],
  // The whole picture at w x h, stretched to that shape, or the part of it that starts at
  // (cropX, cropY) in pixels of the whole at w x h, texelW x texelH large. The browser draws the
  // SVG as vectors at the target size, so a part of a huge picture stays sharp.
  ozrith_web_sprite_upload: function (path, w, h, cropX, cropY, texelW, texelH) {
    var img = OzrithRender.images[UTF8ToString(path)];
    if (!img) return 0;
    var g = OzrithRender.context2d(texelW, texelH);
    if (texelW === w && texelH === h) {
      g.drawImage(img, 0, 0, w, h);
    } else {
      var sx = img.naturalWidth / w, sy = img.naturalHeight / h;
      g.drawImage(img, cropX * sx, cropY * sy, texelW * sx, texelH * sy, 0, 0, texelW, texelH);
    }
    OzrithRender.upload();
    return 1;
  },

  // White text on a clear canvas of the measured size, baseline at the font's ascent.
  ozrith_web_text_upload__deps: ['$OzrithRender'],
  ozrith_web_text_upload: function (family, px, text, w, h) {
    var font = OzrithRender.font(UTF8ToString(family), px);
    var g = OzrithRender.context2d(w, h);
    g.font = font;
    var m = g.measureText('Hg');
    g.fillStyle = '#ffffff';
    g.textBaseline = 'alphabetic';
    g.fillText(UTF8ToString(text), 0, Math.round(m.fontBoundingBoxAscent));
    OzrithRender.upload();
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
