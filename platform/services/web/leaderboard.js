// The shared leaderboard's requests, by fetch. Every request answers once: its status (0 when it
// never reached the service) and its body.
mergeInto(LibraryManager.library, {
  ozrith_web_fetch: function (id, method, url, body, token, done) {
    var init = { method: UTF8ToString(method), headers: {}, cache: 'no-store' };
    var text = UTF8ToString(body);
    if (text) {
      init.body = text;
      init.headers['Content-Type'] = 'application/json';
    }
    var bearer = UTF8ToString(token);
    if (bearer) init.headers['Authorization'] = 'Bearer ' + bearer;
    var answer = function (status, reply) {
      var ptr = allocateUTF8(reply);
      {{{ makeDynCall('viii', 'done') }}}(id, status, ptr);
      _free(ptr);
    };
    fetch(UTF8ToString(url), init)
      .then(function (r) { return r.text().then(function (t) { answer(r.status, t); }); })
      .catch(function () { answer(0, ''); });
  },
});
