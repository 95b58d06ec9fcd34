// The page's own text field for the game's focused entry box (TextEntry.h).
//
// The field mirrors what the player typed in it; each change to it (a key,
// a suggestion taken, an input method's composed text, a paste, Backspace)
// is told to the box as "remove the last n characters, then type this", the
// difference between what the box was told last and what the field holds
// now. Once no composition is under way the field is set back to what the
// box took, so a box that refused something (its limit, a letter in a number
// box) and its field never drift apart. A password field starts empty: a
// password the box already holds stays out of the page, and Backspace in the
// empty field removes from it.
//
// Keys typed into the field stop there: SDL listens for keys on the window
// and would type each character a second time. Escape goes on (it is Back);
// Enter is the box's Return key (Done) when it is released, as on the canvas,
// unless it only ended an input method's composition.
//
// Browsers give a field the on-screen keyboard only when it is focused while
// they handle the player's gesture, and the game hears a tap at its next
// frame; so on each touch end and mouse release the page hands the input
// waiting in SDL's queue to the game at once (ornaly_take_input), and a box
// the tap focuses gets its field focused inside the gesture. A tap on the box
// that has the focus focuses its field again, bringing back a keyboard the
// player put away or a focus lost to another window.
mergeInto(LibraryManager.library, {
  $OrnalyTextEntry__postset: 'OrnalyTextEntry.listen();',
  $OrnalyTextEntry: {
    input: null,
    active: false,
    place: [0, 0, 0, 0],  // the box on the canvas: left, top, width, height as fractions
    limit: 0,             // the box's limit in characters, 0 = none
    base: '',             // the box's text before the field (a password's), not in the field
    sent: '',             // the field's value as the box was last told it
    composing: false,
    enterDown: false,

    characters: function(text) { return Array.from(text).length; },

    field: function() {
      var T = OrnalyTextEntry;
      if (T.input) return T.input;
      var input = document.createElement('input');
      input.id = 'ornaly-text-entry';
      input.setAttribute('autocomplete', 'off');
      input.setAttribute('autocorrect', 'off');
      input.setAttribute('spellcheck', 'false');
      input.setAttribute('aria-label', 'Ornaly text entry');
      // Over the box, invisible (the game draws the text and the caret), never
      // in the way of a touch, and at 16 px so that no phone zooms in on it.
      input.style.cssText = 'position:fixed;display:none;box-sizing:border-box;margin:0;padding:0;border:0;' +
          'outline:none;background:transparent;color:transparent;caret-color:transparent;font-size:16px;' +
          'pointer-events:none;z-index:1;';
      input.addEventListener('input', function(e) { T.sync(!e.isComposing); });
      input.addEventListener('compositionstart', function() { T.composing = true; });
      input.addEventListener('compositionend', function() {
        T.composing = false;
        T.sync(true);
      });
      input.addEventListener('keydown', function(e) {
        if (e.key === 'Escape') return;
        e.stopPropagation();
        if (e.key === 'Enter') {
          e.preventDefault();
          T.enterDown = !(e.isComposing || e.keyCode === 229);
        } else if (e.key === 'Backspace' && input.value === '' && !T.composing) {
          e.preventDefault();
          T.edit(1, '');
          T.sync(true);
        } else if (e.key === 'Tab') {
          e.preventDefault();  // the focus stays with the box
        }
      });
      input.addEventListener('keypress', function(e) {
        if (e.key !== 'Escape') e.stopPropagation();
      });
      input.addEventListener('keyup', function(e) {
        if (e.key === 'Escape') return;
        e.stopPropagation();
        if (e.key !== 'Enter') return;
        e.preventDefault();
        var done = T.enterDown;
        T.enterDown = false;
        if (done && T.active) Module['_ornaly_text_entry_done']();
      });
      document.body.appendChild(input);
      T.input = input;
      return input;
    },

    listen: function() {
      var T = OrnalyTextEntry;
      // A box that still has the focus after the tap was tapped itself: its
      // field is focused afresh, which brings back a keyboard the player had
      // put away (a field that kept the focus would not show it again).
      function takeInput() {
        if (Module['_ornaly_take_input']) Module['_ornaly_take_input']();
        if (!T.active) return;
        if (document.activeElement === T.input) T.input.blur();
        T.sync(true);  // what the box took meanwhile
        T.input.focus({preventScroll: true});
      }
      window.addEventListener('touchend', takeInput, {passive: true});
      window.addEventListener('mouseup', takeInput, {passive: true});
      window.addEventListener('resize', function() { if (T.active) T.position(); });
    },

    position: function() {
      var T = OrnalyTextEntry, canvas = Module['canvas'], style = T.input.style;
      var r = canvas.getBoundingClientRect();
      style.left = (r.left + T.place[0] * r.width) + 'px';
      style.top = (r.top + T.place[1] * r.height) + 'px';
      style.width = Math.max(1, T.place[2] * r.width) + 'px';
      style.height = Math.max(1, T.place[3] * r.height) + 'px';
    },

    boxText: function() { return UTF8ToString(Module['_ornaly_text_entry_text']()); },

    edit: function(removed, added) {
      var size = lengthBytesUTF8(added) + 1, text = Module['_malloc'](size);
      stringToUTF8(added, text, size);
      Module['_ornaly_text_entry_edit'](removed, text);
      Module['_free'](text);
    },

    // Tells the box the field's change since it was last told; once settled
    // (no composition under way), the field shows what the box took.
    sync: function(settled) {
      var T = OrnalyTextEntry, input = T.input;
      if (!T.active) return;
      var value = input.value, sent = T.sent;
      if (value !== sent) {
        var same = 0, shortest = Math.min(value.length, sent.length);
        while (same < shortest && value.charCodeAt(same) === sent.charCodeAt(same)) same++;
        // Never between the two halves of a character outside the BMP.
        if (same > 0 && same < shortest && (value.charCodeAt(same - 1) & 0xFC00) === 0xD800) same--;
        T.edit(T.characters(sent.slice(same)), value.slice(same));
        T.sent = value;
      }
      if (!settled || T.composing) return;
      var held = T.boxText();
      if (held.slice(0, T.base.length) !== T.base) T.base = held.slice(0, Math.min(T.base.length, held.length));
      var shown = held.slice(T.base.length);
      if (shown !== input.value) input.value = shown;
      T.sent = shown;
      T.fitLimit();
    },

    // What the field may still take: the box's limit less the part of the
    // text that is not in the field.
    fitLimit: function() {
      var T = OrnalyTextEntry;
      if (T.limit > 0) T.input.maxLength = Math.max(0, T.limit - T.characters(T.base));
      else T.input.removeAttribute('maxlength');
    },
  },

  ornaly_text_entry_show__deps: ['$OrnalyTextEntry'],
  ornaly_text_entry_show: function(type, inputMode, capitals, enterKey, maxLength, left, top, width, height) {
    var T = OrnalyTextEntry, input = T.field();
    input.type = UTF8ToString(type);
    input.setAttribute('inputmode', UTF8ToString(inputMode));
    input.setAttribute('autocapitalize', UTF8ToString(capitals));
    var key = UTF8ToString(enterKey);
    if (key) input.setAttribute('enterkeyhint', key);
    else input.removeAttribute('enterkeyhint');
    T.limit = maxLength;
    T.place = [left, top, width, height];
    var held = T.boxText();
    T.base = input.type === 'password' ? held : '';
    input.value = held.slice(T.base.length);
    T.sent = input.value;
    T.composing = T.enterDown = false;
    T.fitLimit();
    T.active = true;
    input.style.display = 'block';
    T.position();
    input.focus({preventScroll: true});
    input.setSelectionRange(input.value.length, input.value.length);
  },

  ornaly_text_entry_hide__deps: ['$OrnalyTextEntry'],
  ornaly_text_entry_hide: function() {
    var T = OrnalyTextEntry;
    T.active = false;
    T.base = T.sent = '';
    T.composing = T.enterDown = false;
    if (!T.input) return;
    T.input.value = '';
    T.input.blur();
    T.input.style.display = 'none';
  },
});
