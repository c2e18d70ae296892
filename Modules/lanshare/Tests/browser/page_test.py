#!/usr/bin/env python3
"""The sharing page in headless Chromium at a phone's size, light and dark: the listing with
its thumbnails, previews, uploads with their progress, the folder as a zip, and the PIN.

Driven over the DevTools protocol with a small websocket client of its own (standard library
only). Exits 77 (skipped) when no Chromium is installed. Set LANSHARE_BROWSER_SNAPSHOTS to a
folder to keep the screenshots it takes; otherwise they go with the test's temporary folder.
"""
import argparse
import base64
import json
import os
import re
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import time
import urllib.parse
import zipfile
import zlib

SKIPPED = 77
PHONE = {"width": 390, "height": 844, "deviceScaleFactor": 2, "mobile": True}


class Failure(Exception):
    pass


def check(condition, what):
    if not condition:
        raise Failure(what)


def wait_for(condition, what, timeout=15.0):
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure("timed out waiting for " + what)
        time.sleep(0.05)


class WebSocket:
    """Just enough of RFC 6455 for one DevTools connection: text frames, client masking."""

    def __init__(self, url):
        match = re.match(r"ws://([^:/]+):(\d+)(/.*)", url)
        host, port, path = match.group(1), int(match.group(2)), match.group(3)
        self.sock = socket.create_connection((host, port), timeout=30)
        key = base64.b64encode(os.urandom(16)).decode()
        self.sock.sendall(
            (f"GET {path} HTTP/1.1\r\nHost: {host}:{port}\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
             f"Sec-WebSocket-Key: {key}\r\nSec-WebSocket-Version: 13\r\n\r\n").encode())
        self.buffer = bytearray()
        while b"\r\n\r\n" not in self.buffer:
            self._fill()
        end = self.buffer.index(b"\r\n\r\n") + 4
        status = bytes(self.buffer[:end]).split(b"\r\n")[0]
        del self.buffer[:end]
        check(b" 101 " in status, "websocket handshake refused: %r" % status)

    def _fill(self):
        chunk = self.sock.recv(1 << 20)
        if not chunk:
            raise Failure("DevTools connection closed")
        self.buffer += chunk

    def _take(self, count):
        while len(self.buffer) < count:
            self._fill()
        out = bytes(self.buffer[:count])
        del self.buffer[:count]
        return out

    def send(self, text):
        data = text.encode()
        header = bytearray([0x81])
        if len(data) < 126:
            header.append(0x80 | len(data))
        elif len(data) < 65536:
            header.append(0x80 | 126)
            header += struct.pack(">H", len(data))
        else:
            header.append(0x80 | 127)
            header += struct.pack(">Q", len(data))
        mask = os.urandom(4)
        header += mask
        masked = bytes(b ^ mask[i & 3] for i, b in enumerate(data))
        self.sock.sendall(bytes(header) + masked)

    def receive(self):
        message = bytearray()
        while True:
            first, second = self._take(2)
            opcode, length = first & 0x0F, second & 0x7F
            if length == 126:
                length = struct.unpack(">H", self._take(2))[0]
            elif length == 127:
                length = struct.unpack(">Q", self._take(8))[0]
            if second & 0x80:
                self._take(4)
            payload = self._take(length)
            if opcode == 8:
                raise Failure("DevTools connection closed")
            if opcode in (9, 10):
                continue
            message += payload
            if first & 0x80:
                return message.decode()


class DevTools:
    def __init__(self, url):
        self.ws = WebSocket(url)
        self.last_id = 0

    def call(self, method, params=None, session=None):
        self.last_id += 1
        message = {"id": self.last_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        self.ws.send(json.dumps(message))
        while True:
            answer = json.loads(self.ws.receive())
            if answer.get("id") == self.last_id:
                if "error" in answer:
                    raise Failure(f"{method}: {answer['error']}")
                return answer.get("result", {})


class Page:
    def __init__(self, devtools, context=None, dark=False):
        self.devtools = devtools
        params = {"url": "about:blank"}
        if context:
            params["browserContextId"] = context
        target = devtools.call("Target.createTarget", params)["targetId"]
        self.session = devtools.call("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
        self.call("Page.enable")
        self.call("Emulation.setDeviceMetricsOverride", PHONE)
        self.scheme(dark)

    def call(self, method, params=None):
        return self.devtools.call(method, params, self.session)

    def scheme(self, dark):
        self.call("Emulation.setEmulatedMedia",
                  {"features": [{"name": "prefers-color-scheme", "value": "dark" if dark else "light"}]})

    def eval(self, expression):
        result = self.call("Runtime.evaluate", {"expression": expression, "returnByValue": True, "awaitPromise": True})
        if "exceptionDetails" in result:
            raise Failure(f"script failed: {expression}: {result['exceptionDetails']}")
        return result["result"].get("value")

    def wait(self, expression, what, timeout=15.0):
        return wait_for(lambda: self.eval(expression), what, timeout)

    def goto(self, url):
        # The old document is marked, so that its own "complete" is not taken for the new one's.
        self.eval("window.__leaving = true")
        self.call("Page.navigate", {"url": url})
        self.wait("window.__leaving === undefined && document.readyState === 'complete'", "the page at " + url)

    def submit(self, expression):
        """Runs a script that leaves the page (a form sent), and waits for the next one."""
        self.eval("window.__leaving = true")
        self.eval(expression)
        self.wait("window.__leaving === undefined && document.readyState === 'complete'", "the page after " + expression)

    def snapshot(self, folder, name):
        data = self.call("Page.captureScreenshot", {"format": "png"})["data"]
        with open(os.path.join(folder, name + ".png"), "wb") as out:
            out.write(base64.b64decode(data))


def png_bytes(width, height):
    """A picture with a red-to-blue gradient and a green band, as a PNG."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            band = height // 3 <= y < 2 * height // 3
            rows += bytes((255 * x // width, 200 if band else 60, 255 - 255 * x // width))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows))) + chunk(b"IEND", b"")


class Server:
    def __init__(self, binary, folder, *options):
        self.process = subprocess.Popen([binary, folder, *options], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        line = self.process.stdout.readline()
        check(line.startswith("port "), "the fixture server did not start: %r" % line)
        self.base = "http://127.0.0.1:" + line.split()[1]

    def stop(self):
        self.process.stdin.close()
        self.process.wait(timeout=10)


def start_chromium(chromium, work):
    profile = os.path.join(work, "profile")
    log = open(os.path.join(work, "chromium.log"), "w")
    process = subprocess.Popen(
        [chromium, "--headless=new", "--no-sandbox", "--disable-gpu", "--disable-background-networking",
         "--disable-component-update", "--disable-sync", "--no-first-run", "--no-default-browser-check",
         "--user-data-dir=" + profile, "--remote-debugging-port=0", "about:blank"],
        stdout=log, stderr=log)
    active = os.path.join(profile, "DevToolsActivePort")

    def endpoint():
        if process.poll() is not None:
            raise Failure("chromium exited early; see " + log.name)
        try:
            with open(active) as f:
                port, path = f.read().split("\n")[:2]
            return f"ws://127.0.0.1:{port}{path}" if path else None
        except (FileNotFoundError, ValueError):
            return None

    return process, wait_for(endpoint, "chromium's DevTools endpoint", timeout=30)


def lay_out_share(share):
    os.makedirs(os.path.join(share, "资料"))
    with open(os.path.join(share, "说明.txt"), "w", encoding="utf-8") as f:
        f.write("你好,局域网\n")
    with open(os.path.join(share, "photo.png"), "wb") as f:
        f.write(png_bytes(600, 400))
    with open(os.path.join(share, "资料", "notes.md"), "w") as f:
        f.write("# notes\n")
    with open(os.path.join(share, ".secret"), "w") as f:
        f.write("hidden\n")


def listing(page, base, snapshots):
    page.goto(base + "/")
    names = page.eval("[...document.querySelectorAll('ul:not(#uploads) li a:first-child')].map(a => a.textContent)")
    check(names == ["📁资料", "photo.png", "📄说明.txt"], "listing shows %r" % names)
    page.wait("document.images.length === 1 && [...document.images].every(i => i.complete && i.naturalWidth > 0)",
              "the thumbnail")
    previews = page.eval("[...document.querySelectorAll('a.pv')].map(a => a.getAttribute('href'))")
    check(previews == ["/view/photo.png", "/view/说明.txt"], "preview links %r" % previews)
    check(page.eval("document.querySelector('img.th').naturalWidth") <= 160, "a thumbnail larger than 160 px")
    check(page.eval("document.documentElement.scrollWidth") <= PHONE["width"], "the page is wider than the phone")
    check(page.eval("getComputedStyle(document.body).backgroundColor") == "rgb(245, 245, 247)", "light background")
    page.snapshot(snapshots, "listing-light")
    page.scheme(True)
    check(page.eval("getComputedStyle(document.body).backgroundColor") == "rgb(0, 0, 0)", "dark background")
    page.snapshot(snapshots, "listing-dark")
    page.scheme(False)


def previews(page, base, snapshots):
    page.goto(base + "/")
    page.goto(page.eval("document.querySelector('li.p a.pv').href"))
    check(page.eval("document.contentType") == "text/plain", "text preview type")
    check(page.eval("document.body.innerText").strip() == "你好,局域网", "text preview content")
    page.snapshot(snapshots, "preview-text")
    page.goto(base + "/")
    page.goto(page.eval("document.querySelector('li.t a.pv').href"))
    check(page.eval("document.contentType") == "image/png", "image preview type")
    check(page.eval("document.images[0].naturalWidth") == 600, "image preview shows the whole picture")
    page.scheme(True)
    page.snapshot(snapshots, "preview-image-dark")
    page.scheme(False)


def uploads(page, base, share, work, snapshots):
    outside = os.path.join(work, "phone")
    os.makedirs(outside)
    chosen = [os.path.join(outside, "说明.txt"), os.path.join(outside, "片段.bin"), os.path.join(outside, "大文件.bin")]
    with open(chosen[0], "w", encoding="utf-8") as f:
        f.write("来自手机\n")
    piece = os.urandom(3 << 20)
    with open(chosen[1], "wb") as f:
        f.write(piece)
    with open(chosen[2], "wb") as f:
        f.truncate(9 << 20)  # over the 8 MB limit the server was given

    page.goto(base + "/")
    page.eval("window.__progress = []; const send = XMLHttpRequest.prototype.send;"
              "XMLHttpRequest.prototype.send = function(body) {"
              "  this.upload.addEventListener('progress', e => window.__progress.push([e.loaded, e.total]));"
              "  return send.call(this, body); }")
    root = page.call("DOM.getDocument")["root"]["nodeId"]
    picker = page.call("DOM.querySelector", {"nodeId": root, "selector": "#pick"})["nodeId"]
    page.call("DOM.setFileInputFiles", {"nodeId": picker, "files": chosen})
    page.wait("document.querySelectorAll('#uploads li.up[data-state]').length === 3", "the three uploads to end")
    states = page.eval("[...document.querySelectorAll('#uploads li.up')].map(li => "
                       "[li.dataset.state, li.querySelector('progress').value, li.querySelector('.st').textContent])")
    check(states[0] == ["done", 100, "已上传为 说明 (1).txt"], "first upload: %r" % states[0])
    check(states[1] == ["done", 100, "已上传为 片段.bin"], "second upload: %r" % states[1])
    check(states[2][0] == "refused" and states[2][2] == "超过大小上限", "oversized upload: %r" % states[2])
    progress = page.eval("window.__progress")
    check(progress and progress[-1][0] == progress[-1][1] == len(piece), "progress events: %r" % progress[-3:])
    with open(os.path.join(share, "说明 (1).txt"), encoding="utf-8") as f:
        check(f.read() == "来自手机\n", "the uploaded text")
    with open(os.path.join(share, "说明.txt"), encoding="utf-8") as f:
        check(f.read() == "你好,局域网\n", "the original file was replaced")
    with open(os.path.join(share, "片段.bin"), "rb") as f:
        check(f.read() == piece, "the uploaded bytes")
    check(not os.path.exists(os.path.join(share, "大文件.bin")), "the oversized file was sent")
    page.snapshot(snapshots, "upload-light")
    page.scheme(True)
    page.snapshot(snapshots, "upload-dark")
    page.scheme(False)


def zip_download(devtools, page, base, work):
    downloads = os.path.join(work, "downloads")
    os.makedirs(downloads)
    devtools.call("Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": downloads})
    page.goto(base + "/")
    page.eval("document.getElementById('zip').click()")

    def finished():
        names = os.listdir(downloads)
        done = [n for n in names if n.endswith(".zip")]
        return done[0] if done and not any(n.endswith(".crdownload") for n in names) else None

    name = wait_for(finished, "the zip download")
    check(name == "share.zip", "the zip is named %r" % name)
    with zipfile.ZipFile(os.path.join(downloads, name)) as archive:
        check(archive.testzip() is None, "a damaged entry in the zip")
        names = sorted(archive.namelist())
        check(archive.read("资料/notes.md") == b"# notes\n", "a nested file in the zip")
    check(names == ["photo.png", "片段.bin", "说明 (1).txt", "说明.txt", "资料/", "资料/notes.md"],
          "the zip holds %r" % names)


def pin(devtools, base, snapshots):
    context = devtools.call("Target.createBrowserContext")["browserContextId"]
    page = Page(devtools, context)
    page.goto(base + "/?p=" + urllib.parse.quote("资料"))
    check(page.eval("!!document.querySelector('input#pin')"), "the page asks for the PIN")
    page.snapshot(snapshots, "pin-light")
    page.submit("document.getElementById('pin').value = '1111'; document.querySelector('form.pin').submit()")
    check(page.eval("document.querySelector('.msg').textContent") == "PIN 不正确", "the wrong PIN is said so")
    page.scheme(True)
    page.snapshot(snapshots, "pin-wrong-dark")
    page.scheme(False)
    page.submit("document.getElementById('pin').value = '2468'; document.querySelector('form.pin').submit()")
    check(page.eval("document.querySelector('.path') && document.querySelector('.path').textContent") == "/资料",
          "after the PIN the asked folder is shown")
    check("zent_pin" not in page.eval("document.cookie"), "the cookie is readable by scripts")
    # Once per browser: the next visit goes straight in; another browser is asked again.
    page.goto(base + "/")
    check(page.eval("!!document.getElementById('zip')"), "the listing without asking again")
    other = Page(devtools, devtools.call("Target.createBrowserContext")["browserContextId"])
    other.goto(base + "/")
    check(other.eval("!!document.querySelector('input#pin')"), "a new browser is asked for the PIN")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--server", required=True)
    arguments = parser.parse_args()
    chromium = shutil.which("chromium") or shutil.which("chromium-browser")
    if not chromium:
        print("SKIPPED: chromium is not installed (scripts/bootstrap installs it)")
        return SKIPPED

    work = tempfile.mkdtemp(prefix="lanshare-browser-")
    snapshots = os.environ.get("LANSHARE_BROWSER_SNAPSHOTS") or os.path.join(work, "snapshots")
    os.makedirs(snapshots, exist_ok=True)
    share = os.path.join(work, "share")
    os.makedirs(share)
    lay_out_share(share)
    started = []
    try:
        open_server = Server(arguments.server, share, "--upload", str(8 << 20))
        started.append(open_server)
        pin_server = Server(arguments.server, share, "--pin", "2468")
        started.append(pin_server)
        browser, endpoint = start_chromium(chromium, work)
        started.append(browser)
        devtools = DevTools(endpoint)
        page = Page(devtools)
        listing(page, open_server.base, snapshots)
        previews(page, open_server.base, snapshots)
        uploads(page, open_server.base, share, work, snapshots)
        zip_download(devtools, page, open_server.base, work)
        pin(devtools, pin_server.base, snapshots)
        print("browser checks passed; snapshots in " + snapshots)
        return 0
    except Failure as failure:
        print("FAILED: %s (snapshots in %s)" % (failure, snapshots))
        return 1
    finally:
        for item in reversed(started):
            if isinstance(item, Server):
                item.stop()
            else:
                item.terminate()
                item.wait(timeout=10)
        if not os.environ.get("LANSHARE_BROWSER_SNAPSHOTS"):
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
