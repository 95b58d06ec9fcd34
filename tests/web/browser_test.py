#!/usr/bin/python3
"""The browser page in a real headless Chromium (Debian's chromium, driven
through chromium-driver with python3-selenium), against a real local game
server that serves the page itself.

    browser_test.py --page DIR --server BIN --desktop BIN [unittest arguments]

Each case starts its own server (scripts/local-server, a free port, fresh
keys) and its own browser with a fresh profile, and stops both."""

import argparse
import base64
import json
import os
import re
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import http.server
import socketserver

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pngpixels  # noqa: E402

from selenium import webdriver  # noqa: E402
from selenium.webdriver.chrome.service import Service  # noqa: E402
from selenium.webdriver.common.action_chains import ActionChains  # noqa: E402
from selenium.webdriver.common.keys import Keys  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
ARGS = None
PAGE_FILES = ('index.html', 'ornaly.js', 'ornaly.wasm', 'ornaly.data')
SPIN = (673, 1110)     # the machine's Spin button, design units from the top-left
TROPHY = (600, 817)    # the machine's leaderboard button
BET = (491, 1110)      # the machine's Bet button
LOGIN = (665, 182)     # the leaderboard's Login button
NAME_BOX = (400, 620)  # the login form's user name and password boxes
PASSWORD_BOX = (400, 700)
CLOCK = 1767225600


# A phone: a small portrait screen at three device pixels per CSS pixel, with touch.
PHONE = {'deviceMetrics': {'width': 390, 'height': 844, 'pixelRatio': 3.0, 'touch': True},
         'userAgent': 'Mozilla/5.0 (Linux; Android 13; Pixel 7) AppleWebKit/537.36 (KHTML, like Gecko) '
                      'Chrome/120.0 Mobile Safari/537.36'}


def chromium_options(profile, phone=False):
    options = webdriver.ChromeOptions()
    options.binary_location = '/usr/bin/chromium'
    for flag in ('--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
                 '--disable-background-networking', '--disable-component-update', '--disable-sync',
                 '--enable-unsafe-swiftshader', '--user-data-dir=' + profile, '--window-size=600,900'):
        options.add_argument(flag)
    if os.geteuid() == 0:
        options.add_argument('--no-sandbox')
    options.set_capability('goog:loggingPrefs', {'browser': 'ALL'})
    if phone:
        options.add_experimental_option('mobileEmulation', PHONE)
    return options


def page_copy(into):
    """The built page's files (hard links) in a folder of the case's own, so
    each case's server has its own host settings file beside them."""
    os.makedirs(into)
    for name in PAGE_FILES:
        source = os.path.join(ARGS.page, name)
        try:
            os.link(source, os.path.join(into, name))
        except OSError:
            shutil.copy(source, os.path.join(into, name))
    return into


class LocalServer:
    """ornaly-server on a free loopback port serving the page (scripts/local-server)."""

    def __init__(self, work, page):
        self.state = os.path.join(work, 'server')
        self.process = subprocess.Popen(
            [os.path.join(ROOT, 'scripts/local-server'), '--server', ARGS.server, '--state', self.state,
             '--port', '0', '--web-root', page, '--', os.path.join(ROOT, 'scripts/web-serve'), page],
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, start_new_session=True)
        self.url = None
        deadline = time.time() + 30
        for line in self.process.stdout:
            found = re.search(r'the game is at (http://\S+/)', line)
            if found:
                self.url = found.group(1)
                break
            if time.time() > deadline:
                break
        if not self.url:
            self.stop()
            raise RuntimeError('the local server did not start')
        threading.Thread(target=self.process.stdout.read, daemon=True).start()

    def devices(self):
        (db,) = [os.path.join(self.state, 'data', f) for f in os.listdir(os.path.join(self.state, 'data'))
                 if f.endswith('.db')]
        with sqlite3.connect(db) as connection:
            return connection.execute('SELECT count(*) FROM devices').fetchone()[0]

    def stop(self):
        if self.process.poll() is None:
            os.killpg(self.process.pid, signal.SIGTERM)
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                os.killpg(self.process.pid, signal.SIGKILL)
                self.process.wait()
        self.process.stdout.close()


class StaticServer:
    """The page's files alone on a loopback port: no game server behind them."""

    def __init__(self, page):
        handler = lambda *a, **k: http.server.SimpleHTTPRequestHandler(*a, directory=page, **k)  # noqa: E731
        handler.log_message = lambda *a: None
        self.httpd = socketserver.ThreadingTCPServer(('127.0.0.1', 0), handler)
        self.httpd.daemon_threads = True
        self.url = 'http://127.0.0.1:%d/' % self.httpd.server_address[1]
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def stop(self):
        self.httpd.shutdown()
        self.httpd.server_close()


class Browser:
    def __init__(self, work, before_load=None, phone=False):
        self.driver = webdriver.Chrome(service=Service('/usr/bin/chromedriver'),
                                       options=chromium_options(os.path.join(work, 'profile'), phone))
        self.driver.set_script_timeout(60)
        self.logs = []
        if before_load:
            self.driver.execute_cdp_cmd('Page.addScriptToEvaluateOnNewDocument', {'source': before_load})

    def open(self, url, live=True):
        self.driver.get(url)
        if live:
            self.wait_for(lambda: self.js('return !!(window.Module && Module.calledRun && '
                                          'document.getElementById("status").style.display == "none")'),
                          30, 'the page never started running')

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def dump(self):
        return json.loads(self.js('return UTF8ToString(Module._ornaly_dump())'))

    def state(self):
        return self.dump()['state']

    def console(self):
        self.logs += [entry['message'] for entry in self.driver.get_log('browser')]
        return self.logs

    def wait_for(self, condition, seconds, what):
        deadline = time.time() + seconds
        while time.time() < deadline:
            value = condition()
            if value:
                return value
            time.sleep(0.1)
        raise AssertionError(what + '\n' + '\n'.join(self.console()[-30:]))

    def tap(self, x, y):
        """A click on the canvas at a design point (800 × 1280, from the top-left), as the
        browser's own input (the mouse moves there, presses and releases)."""
        box = self.js('var b = document.getElementById("canvas").getBoundingClientRect();'
                      'return [b.left, b.top, b.width, b.height];')
        at = {'x': box[0] + x * box[2] / 800, 'y': box[1] + y * box[3] / 1280}
        self.driver.execute_cdp_cmd('Input.dispatchMouseEvent', dict(at, type='mouseMoved'))
        for kind in ('mousePressed', 'mouseReleased'):
            time.sleep(0.05)
            self.driver.execute_cdp_cmd('Input.dispatchMouseEvent',
                                        dict(at, type=kind, button='left', buttons=1, clickCount=1))
        time.sleep(0.2)

    def touch(self, x, y):
        """A finger's tap on the canvas at a design point, as the browser's own touch input."""
        box = self.js('var b = document.getElementById("canvas").getBoundingClientRect();'
                      'return [b.left, b.top, b.width, b.height];')
        point = {'x': box[0] + x * box[2] / 800, 'y': box[1] + y * box[3] / 1280}
        self.driver.execute_cdp_cmd('Input.dispatchTouchEvent', {'type': 'touchStart', 'touchPoints': [point]})
        time.sleep(0.05)
        self.driver.execute_cdp_cmd('Input.dispatchTouchEvent', {'type': 'touchEnd', 'touchPoints': []})
        time.sleep(0.3)

    def switch_away_and_back(self):
        """The player switches to another tab and back: the game saves on the way out."""
        self.js('''
            function tell(hidden) {
              Object.defineProperty(document, 'hidden', {value: hidden, configurable: true});
              Object.defineProperty(document, 'visibilityState', {value: hidden ? 'hidden' : 'visible',
                                                                   configurable: true});
              document.dispatchEvent(new Event('visibilitychange'));
            }
            tell(true);
            setTimeout(function() { tell(false); }, 300);''')
        time.sleep(0.6)

    def saved(self):
        """Waits until every save so far is in IndexedDB."""
        self.wait_for(lambda: self.js('return Module._ornaly_saving() == 0'), 10, 'the save never finished')

    def read_file(self, path):
        return base64.b64decode(self.js(
            'var bytes = FS.readFile(arguments[0]), text = "";'
            'for (var i = 0; i < bytes.length; i++) text += String.fromCharCode(bytes[i]);'
            'return btoa(text);', path))

    def quit(self):
        self.driver.quit()


def texts(nodes):
    for node in nodes:
        if node.get('visible') and node.get('text'):
            yield node['text']
        yield from texts(node.get('children', []))


class PageCase(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix='ornaly-web-')
        self.page = page_copy(os.path.join(self.work, 'page'))
        self.stops = []

    def tearDown(self):
        for stop in reversed(self.stops):
            stop()
        shutil.rmtree(self.work, ignore_errors=True)

    def server(self):
        server = LocalServer(self.work, self.page)
        self.stops.append(server.stop)
        return server

    def browser(self, before_load=None, phone=False):
        browser = Browser(self.work, before_load, phone)
        self.stops.append(browser.quit)
        return browser

    def reload(self, browser):
        browser.driver.refresh()
        browser.wait_for(lambda: browser.js('return !!(window.Module && Module._ornaly_dump && '
                                            'document.getElementById("status").style.display == "none")'),
                         30, 'the page never came back')
        browser.wait_for(lambda: browser.dump()['scene'] == 'gameScene', 15, 'no machine after the reload')

    def spin(self, browser):
        """Spin once at the design point of the Spin button: the stake is taken (none on a
        free spin) and the reels stop."""
        before = browser.state()
        self.assertFalse(before['spinning'])
        stake = 0 if before['freeSpins'] > 0 else before['bet'] * before['lines']
        browser.tap(*SPIN)
        during = browser.wait_for(lambda: (lambda s: s if s['spinning'] else None)(browser.state()), 5,
                                  'the spin never started')
        self.assertEqual(during['credits'], before['credits'] - stake)
        return browser.wait_for(lambda: (lambda s: s if not s['spinning'] else None)(browser.state()), 15,
                                'the reels never stopped')


class PlaysAgainstServer(PageCase):
    def test_splash_spin_device_key_and_reload(self):
        server = self.server()
        browser = self.browser()
        browser.open(server.url, live=False)
        first = browser.wait_for(lambda: browser.js('return window.Module && Module._ornaly_dump && '
                                                    'document.getElementById("status").style.display == "none"'
                                                    ' ? UTF8ToString(Module._ornaly_dump()) : null'),
                                 30, 'the page never started')
        self.assertNotEqual(json.loads(first)['scene'], 'gameScene', 'the splash comes first')
        browser.wait_for(lambda: browser.dump()['scene'] == 'gameScene', 15, 'the splash never handed over')
        browser.wait_for(lambda: server.devices() == 1, 10, 'the device key was never registered')

        # Saved on the way to another tab, then reloaded.
        after = self.spin(browser)
        browser.switch_away_and_back()
        browser.saved()
        self.reload(browser)
        self.assertEqual(browser.state()['credits'], after['credits'])
        self.assertEqual(server.devices(), 1, 'the reloaded page keeps its device key')
        # Saved as the page is reloaded straight after a spin.
        after = self.spin(browser)
        self.reload(browser)
        self.assertEqual(browser.state()['credits'], after['credits'])

    def test_a_finger_is_the_one_touch_once(self):
        server = self.server()
        browser = self.browser()
        browser.driver.execute_cdp_cmd('Emulation.setTouchEmulationEnabled', {'enabled': True, 'maxTouchPoints': 1})
        browser.open(server.url)
        browser.wait_for(lambda: browser.dump()['scene'] == 'gameScene', 15, 'no machine')
        bet = browser.state()['bet']
        browser.touch(*BET)
        # One tap is one press: no second one from the mouse events a browser makes up after a touch.
        self.assertEqual(browser.state()['bet'], bet + 1)
        browser.touch(*BET)
        self.assertEqual(browser.state()['bet'], bet + 2)

    def test_browser_back_is_the_game_back(self):
        server = self.server()
        browser = self.browser()
        browser.open(server.url)
        browser.wait_for(lambda: browser.dump()['scene'] == 'gameScene', 15, 'no machine')
        browser.tap(*TROPHY)
        browser.wait_for(lambda: browser.dump()['scene'] != 'gameScene', 10, 'the leaderboard never opened')
        browser.js('history.back()')
        browser.wait_for(lambda: browser.dump()['scene'] == 'gameScene', 10, 'Back did not leave the leaderboard')
        self.assertIn(server.url.rstrip('/'), browser.driver.current_url, 'the page itself stays')


class ServerDown(PageCase):
    def test_connection_errors_and_play_on(self):
        static = StaticServer(self.page)
        self.stops.append(static.stop)
        browser = self.browser()
        browser.open(static.url + '?server=http://127.0.0.1:9')
        browser.wait_for(lambda: browser.dump()['scene'] == 'gameScene', 15, 'no machine')
        browser.tap(*TROPHY)
        browser.wait_for(lambda: 'Error! unable to connect' in list(texts(browser.dump()['nodes'])), 15,
                         'the leaderboard never said it could not connect')
        browser.js('history.back()')
        browser.wait_for(lambda: browser.dump()['scene'] == 'gameScene', 10, 'no way back to the machine')
        self.spin(browser)


def edit_boxes(nodes):
    """The visible entry boxes of a dump, by placeholder."""
    found = {}
    for node in nodes:
        if node.get('type') == 'EditBox' and node.get('visible'):
            found[node['placeholder']] = node
        found.update(edit_boxes(node.get('children', [])))
    return found


class TextEntry(PageCase):
    """The page's own text field, which a phone needs for its on-screen keyboard,
    follows the game's focused entry box."""

    FIELD = 'ornaly-text-entry'

    def open_login_form(self, browser, tap):
        browser.wait_for(lambda: browser.dump()['scene'] == 'gameScene', 15, 'no machine')
        tap(*TROPHY)
        browser.wait_for(lambda: browser.state().get('screen') == 'LeaderboardScene', 10, 'no leaderboard')
        browser.wait_for(lambda: (tap(*LOGIN), browser.state()['dialog'] == 'LoginDialog')[1], 10,
                         'the login form never opened')

    def box(self, browser, placeholder):
        return edit_boxes(browser.dump()['nodes'])[placeholder]

    def field(self, browser):
        """The page's field: whether it has the focus, its attributes, value and place."""
        return browser.js('''
            var e = document.getElementById(arguments[0]);
            if (!e) return null;
            var r = e.getBoundingClientRect(), c = document.getElementById('canvas').getBoundingClientRect();
            return {focused: document.activeElement === e, shown: e.style.display !== 'none', type: e.type,
                    inputmode: e.getAttribute('inputmode'), autocapitalize: e.getAttribute('autocapitalize'),
                    autocorrect: e.getAttribute('autocorrect'), enterkeyhint: e.getAttribute('enterkeyhint'),
                    maxlength: e.maxLength, value: e.value,
                    rect: [r.left, r.top, r.width, r.height], canvas: [c.left, c.top, c.width, c.height]};''',
                          self.FIELD)

    def assert_over(self, field, box):
        """The field lies over the box (design rectangle, top-left origin) on the canvas."""
        c = field['canvas']
        x, y, w, h = box['rect']
        expected = [c[0] + x * c[2] / 800, c[1] + y * c[3] / 1280, w * c[2] / 800, h * c[3] / 1280]
        for got, want in zip(field['rect'], expected):
            self.assertAlmostEqual(got, want, delta=1.0, msg='%s over %s' % (field['rect'], expected))

    def assert_let_go(self, browser, what):
        field = self.field(browser)
        self.assertFalse(field['focused'], what)
        self.assertFalse(field['shown'], what)
        self.assertEqual(field['value'], '', what + ': nothing typed stays in the page')

    def test_a_phone_types_through_the_page_field(self):
        server = self.server()
        browser = self.browser(phone=True)
        browser.open(server.url)
        self.assertTrue(browser.js('return navigator.maxTouchPoints > 0 && window.innerWidth < 500'))
        self.open_login_form(browser, browser.touch)
        self.assertIsNone(self.field(browser), 'no field before a box has the focus')

        # What has the focus as the browser ends its handling of the touch: a phone
        # shows its keyboard only for a field focused by then.
        browser.js('window.addEventListener("touchend", function() {'
                   ' window.focusAtTouchEnd = document.activeElement.id; });')
        browser.touch(*NAME_BOX)
        self.assertEqual(browser.js('return window.focusAtTouchEnd'), self.FIELD,
                         'the field is focused inside the touch (the keyboard shows)')
        field = self.field(browser)
        self.assertTrue(field['focused'])
        self.assertEqual((field['type'], field['inputmode'], field['autocapitalize'], field['autocorrect'],
                          field['enterkeyhint'], field['maxlength']),
                         ('text', 'text', 'off', 'off', 'done', 10))
        self.assertTrue(self.box(browser, 'Enter User Name')['editing'])
        self.assert_over(field, self.box(browser, 'Enter User Name'))
        entry = browser.driver.switch_to.active_element
        entry.send_keys('kimr')
        browser.wait_for(lambda: self.box(browser, 'Enter User Name')['text'] == 'kimr', 5,
                         'the box never showed what was typed')
        entry.send_keys(Keys.BACKSPACE + 'z')
        browser.wait_for(lambda: self.box(browser, 'Enter User Name')['text'] == 'kimz', 5,
                         'Backspace and the next letter never reached the box')
        # An input method's composition shows as it goes and is typed once when it is taken.
        browser.driver.execute_cdp_cmd('Input.imeSetComposition', {'text': '\u3061', 'selectionStart': 1,
                                                                    'selectionEnd': 1})
        browser.wait_for(lambda: self.box(browser, 'Enter User Name')['text'] == 'kimz\u3061', 5,
                         'the composition never showed in the box')
        browser.driver.execute_cdp_cmd('Input.insertText', {'text': '\u5343'})
        browser.wait_for(lambda: self.box(browser, 'Enter User Name')['text'] == 'kimz\u5343', 5,
                         'the composed character never replaced the composition')
        self.assertEqual(self.field(browser)['value'], 'kimz\u5343')
        entry.send_keys(Keys.BACKSPACE)
        browser.wait_for(lambda: self.box(browser, 'Enter User Name')['text'] == 'kimz', 5, 'Backspace after it')
        # The box's limit is the field's: ten characters, the rest refused by both.
        entry.send_keys('0123456789')
        browser.wait_for(lambda: self.box(browser, 'Enter User Name')['text'] == 'kimz012345', 5, 'the limit')
        self.assertEqual(self.field(browser)['value'], 'kimz012345')
        # Another tap on the box focuses the field again inside the touch (a keyboard put away comes back),
        # keeping what was typed.
        browser.js('window.focusAtTouchEnd = null; document.getElementById(arguments[0]).addEventListener("blur",'
                   ' function() { window.refocused = true; }, {once: true});', self.FIELD)
        browser.touch(*NAME_BOX)
        self.assertTrue(browser.js('return window.refocused === true'), 'the field was focused afresh')
        self.assertEqual(browser.js('return window.focusAtTouchEnd'), self.FIELD)
        self.assertTrue(self.box(browser, 'Enter User Name')['editing'])
        self.assertEqual(self.field(browser)['value'], 'kimz012345')
        entry = browser.driver.switch_to.active_element
        if os.environ.get('ORNALY_WEB_KEEP'):
            browser.driver.save_screenshot(os.path.join(os.environ['ORNALY_WEB_KEEP'], 'phone-login.png'))

        # The password box: its field is a password field, emptied when Done lets it go.
        browser.touch(*PASSWORD_BOX)
        self.assertFalse(self.box(browser, 'Enter User Name')['editing'])
        field = self.field(browser)
        self.assertTrue(field['focused'])
        self.assertEqual((field['type'], field['autocapitalize'], field['value']), ('password', 'off', ''))
        self.assert_over(field, self.box(browser, 'Enter Password'))
        entry = browser.driver.switch_to.active_element
        entry.send_keys('s3cret')
        browser.wait_for(lambda: self.box(browser, 'Enter Password')['text'] == '\u2022' * 6, 5,
                         'the password box never showed six bullets')
        entry.send_keys(Keys.ENTER)
        browser.wait_for(lambda: not self.box(browser, 'Enter Password')['editing'], 5, 'Done never ended the editing')
        self.assert_let_go(browser, 'after Done')
        self.assertEqual(self.box(browser, 'Enter User Name')['text'], 'kimz012345')

        # A password the box already holds stays out of the page; Backspace in the empty field removes from it.
        browser.touch(*PASSWORD_BOX)
        self.assertEqual(self.field(browser)['value'], '')
        entry = browser.driver.switch_to.active_element
        entry.send_keys(Keys.BACKSPACE + Keys.BACKSPACE + 'X')
        browser.wait_for(lambda: self.box(browser, 'Enter Password')['text'] == '\u2022' * 5, 5,
                         'Backspace in the empty field never reached the box')
        self.assertEqual(self.field(browser)['value'], 'X')
        # A tap outside every box ends the editing as well.
        browser.touch(400, 400)
        browser.wait_for(lambda: not self.box(browser, 'Enter Password')['editing'], 5, 'the tap never ended it')
        self.assert_let_go(browser, 'after a tap elsewhere')

        # Back (the browser's) closes the form while a box has the focus.
        browser.touch(*NAME_BOX)
        self.assertTrue(self.field(browser)['focused'])
        browser.js('history.back()')
        browser.wait_for(lambda: browser.state()['dialog'] is None, 10, 'Back never closed the form')
        self.assert_let_go(browser, 'after Back')

    def test_desktop_keys_type_each_character_once(self):
        server = self.server()
        browser = self.browser()
        browser.open(server.url)
        self.open_login_form(browser, browser.tap)
        browser.tap(*NAME_BOX)
        self.assertTrue(self.field(browser)['focused'])
        # Keys as the keyboard types them, into whatever has the focus.
        ActionChains(browser.driver).send_keys('kim').perform()
        browser.wait_for(lambda: self.box(browser, 'Enter User Name')['text'] == 'kim', 5, 'typing never arrived')
        time.sleep(0.3)
        self.assertEqual(self.box(browser, 'Enter User Name')['text'], 'kim', 'each character once')
        self.assertEqual(self.field(browser)['value'], 'kim', 'typed through the page field')
        # With the field's focus lost (another window), the canvas's own keys still type, once each ...
        browser.js('document.activeElement.blur()')
        ActionChains(browser.driver).send_keys('r').perform()
        browser.wait_for(lambda: self.box(browser, 'Enter User Name')['text'] == 'kimr', 5, 'the canvas keys')
        time.sleep(0.3)
        self.assertEqual(self.box(browser, 'Enter User Name')['text'], 'kimr')
        # ... and a click on the box gives the field the focus back, showing what the box holds.
        browser.tap(*NAME_BOX)
        field = self.field(browser)
        self.assertTrue(field['focused'])
        self.assertEqual(field['value'], 'kimr')
        ActionChains(browser.driver).send_keys(Keys.BACKSPACE + 'z').perform()
        browser.wait_for(lambda: self.box(browser, 'Enter User Name')['text'] == 'kimz', 5, 'Backspace')
        ActionChains(browser.driver).send_keys(Keys.ENTER).perform()
        browser.wait_for(lambda: not self.box(browser, 'Enter User Name')['editing'], 5, 'Enter never ended it')
        self.assert_let_go(browser, 'after Enter')
        self.assertEqual(self.box(browser, 'Enter User Name')['text'], 'kimz')
        # Escape is still Back while a box has the focus.
        browser.tap(*NAME_BOX)
        ActionChains(browser.driver).send_keys(Keys.ESCAPE).perform()
        browser.wait_for(lambda: browser.state()['dialog'] is None, 10, 'Escape never closed the form')
        self.assert_let_go(browser, 'after Escape')


class Storage(PageCase):
    def notice(self, browser):
        return browser.js('return document.getElementById("notice").textContent')

    def test_refused_indexeddb_runs_and_says_why_once(self):
        server = self.server()
        refuse = ('Object.defineProperty(window, "indexedDB", {get: function() {'
                  ' throw new DOMException("refused by the test", "SecurityError"); }});')
        browser = self.browser(before_load=refuse)
        browser.open(server.url)
        browser.wait_for(lambda: browser.dump()['scene'] == 'gameScene', 15, 'no machine')
        self.assertIn('refused', self.notice(browser))
        self.spin(browser)
        self.spin(browser)
        told = [line for line in browser.console() if 'ornaly storage' in line]
        self.assertEqual(len(told), 1, told)

    def test_full_indexeddb_runs_and_says_why_once(self):
        server = self.server()
        # Once the test says so, every write to IndexedDB fails as on a full disk.
        full = ('''(function() {
            var put = IDBObjectStore.prototype.put;
            IDBObjectStore.prototype.put = function() {
              if (window.storageFull) throw new DOMException('the disk is full (test)', 'QuotaExceededError');
              return put.apply(this, arguments);
            };
          })();''')
        browser = self.browser(before_load=full)
        browser.open(server.url)
        browser.wait_for(lambda: browser.dump()['scene'] == 'gameScene', 15, 'no machine')
        browser.saved()
        browser.js('window.storageFull = true; window.told = 0; var tell = Module.onStorageProblem;'
                   'Module.onStorageProblem = function(reason) { window.told++; tell(reason); };')
        for _ in range(3):
            self.spin(browser)
            browser.switch_away_and_back()
            browser.saved()
        self.assertIn('could not be saved', self.notice(browser), '\n'.join(browser.console()))
        self.assertEqual(browser.js('return window.told'), 1, 'the player is told once')
        told = [line for line in browser.console() if 'could not be saved' in line]
        self.assertGreaterEqual(len(told), 3, 'each failed save is logged')

    def test_damaged_and_foreign_records_are_moved_aside(self):
        server = self.server()
        browser = self.browser()
        browser.open(server.url)
        browser.wait_for(lambda: browser.dump()['scene'] == 'gameScene', 15, 'no machine')
        spun = self.spin(browser)
        browser.switch_away_and_back()
        browser.saved()
        self.assertNotEqual(spun['credits'], 500)
        # From a page of the same origin without the game (which would save
        # over the damage as it goes): a record no file system wrote, the
        # store's files overwritten with noise, and the journal of the page's
        # last save (made as it was left) replaced by noise too.
        browser.driver.get(server.url + 'ornaly.js')
        browser.js('localStorage.setItem("ornaly-journal:/data", "{not a journal")')
        browser.driver.execute_async_script('''
            var done = arguments[0];
            var open = indexedDB.open('/data');
            open.onsuccess = function() {
              var tx = open.result.transaction(['FILE_DATA'], 'readwrite'), store = tx.objectStore('FILE_DATA');
              store.put('not a file', '/data/foreign');
              ['/data/store.sqlite', '/data/store.sqlite-wal'].forEach(function(path) {
                store.get(path).onsuccess = function(e) {
                  var entry = e.target.result;
                  if (entry) { entry.contents = new Uint8Array(4096).fill(7); store.put(entry, path); }
                };
              });
              tx.oncomplete = function() { open.result.close(); done(); };
            };''')
        browser.open(server.url)
        browser.wait_for(lambda: browser.dump()['scene'] == 'gameScene', 15, 'no machine after the damage')
        self.assertIn('moved aside', '\n'.join(browser.console()))
        self.assertIn('journal is damaged', '\n'.join(browser.console()))
        aside = browser.driver.execute_async_script('''
            var done = arguments[0], open = indexedDB.open('ornaly-aside');
            open.onsuccess = function() {
              open.result.transaction(['records']).objectStore('records').getAllKeys().onsuccess =
                function(e) { done(e.target.result); };
            };''')
        self.assertTrue(any(key.endswith('/data/foreign') for key in aside), aside)
        self.assertTrue(any(key.endswith('ornaly-journal:/data') for key in aside), aside)
        # The noisy store file was moved aside by the store itself, as on the desktop: defaults.
        self.assertEqual(browser.state()['credits'], 500)
        names = browser.js('return FS.readdir("/data")')
        self.assertTrue(any(name.startswith('store.sqlite') and name not in ('store.sqlite', 'store.sqlite-wal')
                            for name in names), '%s\n%s' % (names, '\n'.join(browser.console())))


class SameAsDesktop(PageCase):
    SCRIPT = '''# A seeded run: the splash, the machine, two spins.
frames 30
wait 1.5
tap 673 1110
wait 4
tap 491 1110
tap 673 1110
wait 4
dump @OUT@/machine.json
shot @OUT@/machine.png
'''

    def test_seeded_script_gives_the_desktops_dump_and_pixels(self):
        desktop_out = os.path.join(self.work, 'desktop')
        os.makedirs(desktop_out)
        with open(os.path.join(self.work, 'desktop.script'), 'w') as f:
            f.write(self.SCRIPT.replace('@OUT@', desktop_out))
        with open(os.path.join(self.page, 'seeded.script'), 'w') as f:
            f.write(self.SCRIPT.replace('@OUT@', '/tmp'))
        subprocess.run([ARGS.desktop, '--headless', '--no-host', '--data-dir', os.path.join(self.work, 'player'),
                        '--seed', '7', '--clock', str(CLOCK), '--script', os.path.join(self.work, 'desktop.script')],
                       check=True, capture_output=True, timeout=120)

        static = StaticServer(self.page)
        self.stops.append(static.stop)
        browser = self.browser()
        browser.open(static.url + '?nohost&renderer=software&seed=7&clock=%d&script=seeded.script' % CLOCK,
                     live=False)
        browser.wait_for(lambda: browser.js('return window.Module && Module.scriptStatus !== undefined'), 90,
                         'the script never ended')
        status = browser.js('return Module.scriptStatus')
        self.assertEqual(status, 0, '\n'.join(browser.console()))

        with open(os.path.join(desktop_out, 'machine.json')) as f:
            desktop_dump = json.load(f)
        page_dump = json.loads(browser.read_file('/tmp/machine.json'))
        self.assertEqual(page_dump, desktop_dump)

        with open(os.path.join(desktop_out, 'machine.png'), 'rb') as f:
            desktop_png = f.read()
        page_png = browser.read_file('/tmp/machine.png')
        if os.environ.get('ORNALY_WEB_KEEP'):
            with open(os.path.join(os.environ['ORNALY_WEB_KEEP'], 'page.png'), 'wb') as f:
                f.write(page_png)
            with open(os.path.join(os.environ['ORNALY_WEB_KEEP'], 'desktop.png'), 'wb') as f:
                f.write(desktop_png)
        difference = pngpixels.compare(desktop_png, page_png)
        print('pixels differing from the desktop: %d of %d (largest channel difference %d)' % difference,
              file=sys.stderr)
        # Same engine, same SDL, SDL_ttf, FreeType and libpng versions, same
        # software renderer: the frames agree but for SDL's alpha blending,
        # which on the desktop's x86 takes SIMD paths that round some blends
        # differently from the portable C path WebAssembly takes (measured:
        # about 1000 of the 1 024 000 pixels, each channel off by at most 2).
        self.assertLessEqual(difference[0], difference[1] // 200, 'at most 0.5 % of the pixels differ')
        self.assertLessEqual(difference[2], 2, 'and those by at most 2 of 255 in a channel')


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument('--page', required=True)
    parser.add_argument('--server', required=True)
    parser.add_argument('--desktop', required=True)
    ARGS, rest = parser.parse_known_args()
    missing = [name for name in PAGE_FILES if not os.path.exists(os.path.join(ARGS.page, name))]
    if missing:
        print('browser tests: no built page in %s (scripts/web-build)' % ARGS.page, file=sys.stderr)
        sys.exit(1)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == '__main__':
    main()
