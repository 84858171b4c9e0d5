"""A small client of Chromium's DevTools protocol, over a WebSocket of its own (standard library
only): starts Debian's Chromium headless with SwiftShader's WebGL, opens a page, evaluates
JavaScript in it, waits for conditions, dispatches touches and reads screenshots and console lines.
"""
import base64
import json
import os
import shutil
import socket
import struct
import subprocess
import tempfile
import time
import urllib.request


class WebSocket:
    """The client side of RFC 6455: text frames out (masked), text frames in, pings answered."""

    def __init__(self, url):
        assert url.startswith("ws://")
        host_port, _, path = url[5:].partition("/")
        host, _, port = host_port.partition(":")
        self.sock = socket.create_connection((host, int(port)), timeout=30)
        key = base64.b64encode(os.urandom(16)).decode()
        request = (f"GET /{path} HTTP/1.1\r\nHost: {host_port}\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                   f"Sec-WebSocket-Key: {key}\r\nSec-WebSocket-Version: 13\r\n\r\n")
        self.sock.sendall(request.encode())
        response = b""
        while b"\r\n\r\n" not in response:
            chunk = self.sock.recv(4096)
            if not chunk:
                raise ConnectionError("DevTools closed the connection during the handshake")
            response += chunk
        head, _, self.buffer = response.partition(b"\r\n\r\n")
        if b" 101 " not in head.split(b"\r\n")[0]:
            raise ConnectionError("DevTools refused the WebSocket: " + head.decode(errors="replace"))

    def _read(self, n):
        while len(self.buffer) < n:
            chunk = self.sock.recv(1 << 20)
            if not chunk:
                raise ConnectionError("DevTools closed the connection")
            self.buffer += chunk
        data, self.buffer = self.buffer[:n], self.buffer[n:]
        return data

    def send(self, text, opcode=1):
        payload = text.encode() if isinstance(text, str) else text
        header = bytes([0x80 | opcode])
        n = len(payload)
        if n < 126:
            header += bytes([0x80 | n])
        elif n < 1 << 16:
            header += bytes([0x80 | 126]) + struct.pack(">H", n)
        else:
            header += bytes([0x80 | 127]) + struct.pack(">Q", n)
        mask = os.urandom(4)
        masked = bytes(b ^ mask[i % 4] for i, b in enumerate(payload))
        self.sock.sendall(header + mask + masked)

    def receive(self):
        message = b""
        while True:
            first, second = self._read(2)
            opcode, n = first & 0x0F, second & 0x7F
            if n == 126:
                n = struct.unpack(">H", self._read(2))[0]
            elif n == 127:
                n = struct.unpack(">Q", self._read(8))[0]
            if second & 0x80:
                mask = self._read(4)
                payload = bytes(b ^ mask[i % 4] for i, b in enumerate(self._read(n)))
            else:
                payload = self._read(n)
            if opcode == 9:  # ping
                self.send(payload, opcode=10)
                continue
            if opcode == 8:
                raise ConnectionError("DevTools closed the WebSocket")
            message += payload
            if first & 0x80:
                return message.decode()


class Browser:
    """One headless Chromium with one page. Console lines collect in .console (text, level)."""

    def __init__(self, width=540, height=960, extra_flags=()):
        self.profile = tempfile.mkdtemp(prefix="ormaline-chromium-")
        flags = ["--headless=new", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
                 "--remote-debugging-port=0", f"--user-data-dir={self.profile}", f"--window-size={width},{height}",
                 "--no-first-run", "--no-default-browser-check", "--disable-gpu-sandbox",
                 "--autoplay-policy=no-user-gesture-required", "--disable-background-timer-throttling",
                 "--disable-renderer-backgrounding", "--disable-backgrounding-occluded-windows", *extra_flags]
        if os.geteuid() == 0:
            flags.append("--no-sandbox")  # Chromium refuses to start its sandbox as root
        self.process = subprocess.Popen(["chromium", *flags, "about:blank"], stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        port_file = os.path.join(self.profile, "DevToolsActivePort")
        deadline = time.time() + 60
        while not os.path.exists(port_file) or not open(port_file).read().strip():
            if time.time() > deadline or self.process.poll() is not None:
                self.close()
                raise RuntimeError("Chromium did not start its DevTools endpoint")
            time.sleep(0.1)
        port = open(port_file).read().split()[0]
        targets = json.load(urllib.request.urlopen(f"http://127.0.0.1:{port}/json/list"))
        page = next(t for t in targets if t["type"] == "page")
        self.ws = WebSocket(page["webSocketDebuggerUrl"])
        self.next_id = 0
        self.console = []
        self.events = []
        self.call("Runtime.enable")
        self.call("Page.enable")
        # What the page downloads (the app hands saved photos and videos over so) stays in the profile.
        self.call("Browser.setDownloadBehavior", behavior="allow", downloadPath=os.path.join(self.profile, "downloads"))

    def _handle_event(self, message):
        if message.get("method") == "Runtime.consoleAPICalled":
            params = message["params"]
            text = " ".join(str(a.get("value", a.get("description", ""))) for a in params["args"])
            self.console.append((text, params["type"]))
        elif message.get("method") == "Runtime.exceptionThrown":
            details = message["params"]["exceptionDetails"]
            self.console.append((details.get("exception", {}).get("description", details.get("text", "")), "exception"))
        else:
            self.events.append(message)

    def call(self, method, **params):
        self.next_id += 1
        ident = self.next_id
        self.ws.send(json.dumps({"id": ident, "method": method, "params": params}))
        while True:
            message = json.loads(self.ws.receive())
            if message.get("id") == ident:
                if "error" in message:
                    raise RuntimeError(f"{method}: {message['error']}")
                return message.get("result", {})
            self._handle_event(message)

    def evaluate(self, expression, await_promise=False):
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True, awaitPromise=await_promise)
        if "exceptionDetails" in result:
            raise RuntimeError(f"{expression[:80]}: {result['exceptionDetails'].get('text')} "
                               f"{result['exceptionDetails'].get('exception', {}).get('description', '')}")
        return result["result"].get("value")

    def navigate(self, url):
        self.call("Page.navigate", url=url)

    def wait_for(self, expression, timeout, poll=0.25, what=None):
        """Polls expression until it is truthy; its value. A page reloading in between is waited out."""
        deadline = time.time() + timeout
        while True:
            try:
                value = self.evaluate(expression)
                if value:
                    return value
            except RuntimeError:
                pass  # the page is between two documents
            if time.time() > deadline:
                raise TimeoutError(f"waited {timeout} s for {what or expression}")
            time.sleep(poll)

    def add_script_on_new_document(self, source):
        self.call("Page.addScriptToEvaluateOnNewDocument", source=source)

    def screenshot(self, path):
        data = self.call("Page.captureScreenshot", format="png")["data"]
        with open(path, "wb") as out:
            out.write(base64.b64decode(data))

    def read_page_file(self, path):
        """A file from the page's own file system (the app's screenshots, its data folder)."""
        encoded = self.evaluate(
            "(() => { const d = FS.readFile(%s); let s = ''; for (let i = 0; i < d.length; i += 32768)"
            " s += String.fromCharCode.apply(null, d.subarray(i, i + 32768)); return btoa(s); })()" % json.dumps(path))
        return base64.b64decode(encoded)

    def compare_pngs(self, first, second, channel_difference=40, ignored=()):
        """Decodes two PNGs in the page and compares them pixel by pixel (RGB): a dict with the
        sizes, the mean difference over every channel (0..255) and the share of pixels with a
        channel off by more than channel_difference. Pixels inside the ignored rectangles
        (left, top, right, bottom; from the top-left) are left out of both figures."""
        script = """(async () => {
          const decode = async (b64) => {
            const bitmap = await createImageBitmap(new Blob([Uint8Array.from(atob(b64), c => c.charCodeAt(0))], {type: 'image/png'}),
                                                   {colorSpaceConversion: 'none', premultiplyAlpha: 'none'});
            const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
            const context = canvas.getContext('2d', {colorSpace: 'srgb'});
            context.drawImage(bitmap, 0, 0);
            return context.getImageData(0, 0, bitmap.width, bitmap.height);
          };
          const a = await decode(%s), b = await decode(%s);
          if (a.width !== b.width || a.height !== b.height)
            return {sizes: [[a.width, a.height], [b.width, b.height]], mean: 255, offShare: 1};
          const ignored = %s;
          let total = 0, off = 0, counted = 0;
          for (let i = 0; i < a.data.length; i += 4) {
            const x = (i / 4) %% a.width, y = Math.floor(i / 4 / a.width);
            if (ignored.some(([l, t, r, b]) => x >= l && x < r && y >= t && y < b)) continue;
            counted++;
            let worst = 0;
            for (let c = 0; c < 3; c++) {
              const d = Math.abs(a.data[i + c] - b.data[i + c]);
              total += d;
              if (d > worst) worst = d;
            }
            if (worst > %d) off++;
          }
          const pixels = Math.max(1, counted);
          return {sizes: [[a.width, a.height], [b.width, b.height]], mean: total / (pixels * 3), offShare: off / pixels};
        })()""" % (json.dumps(base64.b64encode(first).decode()), json.dumps(base64.b64encode(second).decode()),
                   json.dumps([list(r) for r in ignored]), channel_difference)
        return self.evaluate(script, await_promise=True)

    def close(self):
        try:
            if self.process.poll() is None:
                self.process.terminate()
                self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
        shutil.rmtree(self.profile, ignore_errors=True)
