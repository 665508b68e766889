#!/usr/bin/python3
"""Two ventrask-server instances behind a real nginx on 127.0.0.1, mounted under /ventrask/
with the shipped configuration (packaging/nginx/ventrask.conf, its ports rewritten):
the web API and the CSV downloads spread over both instances; each session stays on the
instance that took it; a page that reconnects with its token (instance name before the dot)
gets its own session back from its own instance, whose frame and input count go on, while a
token under the other instance's name gets a new session; stopping one instance ends only its
sessions, and new sessions (and the resumes of its sessions) go to the other.

Usage: nginx_scale_test.py SERVER_BINARY SOURCE_DIR
"""

import json
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import urllib.request

import websocket  # Debian's python3-websocket
import zlib

# The instances' names, as the shipped unit names them (their ports there); the test's
# instances listen on other ports, so names and ports are told apart.
NAMES = ("8081", "8082")
WIDTH, HEIGHT = 1600, 814


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_listening(port, seconds=10):
    deadline = time.time() + seconds
    while time.time() < deadline:
        try:
            socket.create_connection(("127.0.0.1", port), timeout=0.2).close()
            return
        except OSError:
            time.sleep(0.05)
    raise SystemExit(f"nothing listens on {port}")


def fail(message):
    print("FAIL:", message, flush=True)
    sys.exit(1)


def png_pixels(png):
    """The RGB rows of one of the server's PNGs (8-bit RGB or palette, not interlaced)."""
    at, idat, palette = 8, b"", None
    while at < len(png):
        length = int.from_bytes(png[at:at + 4], "big")
        kind, body = png[at + 4:at + 8], png[at + 8:at + 8 + length]
        at += 12 + length
        if kind == b"IHDR":
            w, h = int.from_bytes(body[0:4], "big"), int.from_bytes(body[4:8], "big")
            depth, colour, interlace = body[8], body[9], body[12]
            if depth != 8 or colour not in (2, 3) or interlace:
                fail(f"a PNG of depth {depth}, colour type {colour}, interlace {interlace}")
        elif kind == b"PLTE":
            palette = body
        elif kind == b"IDAT":
            idat += body
    raw = zlib.decompress(idat)
    bpp = 3 if colour == 2 else 1
    stride = w * bpp
    rows, prior = [], bytearray(stride)
    if palette is not None:
        palette = palette.ljust(768, b"\0")
        channels = [palette[c::3] for c in range(3)]
    for y in range(h):
        kind, row = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        if kind == 2:
            row = bytearray((a + b) & 255 for a, b in zip(row, prior))
        elif kind in (1, 3, 4):
            for i in range(stride):
                left = row[i - bpp] if i >= bpp else 0
                up = prior[i]
                if kind == 1:
                    row[i] = (row[i] + left) & 255
                elif kind == 3:
                    row[i] = (row[i] + ((left + up) >> 1)) & 255
                else:
                    corner = prior[i - bpp] if i >= bpp else 0
                    p = left + up - corner
                    pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                    pred = left if pa <= pb and pa <= pc else up if pb <= pc else corner
                    row[i] = (row[i] + pred) & 255
        elif kind != 0:
            fail(f"PNG row filter {kind}")
        prior = row
        if palette is not None:
            rgb = bytearray(w * 3)
            for c in range(3):
                rgb[c::3] = bytes(row).translate(channels[c])
            row = rgb
        rows.append(bytes(row))
    return w, h, rows


class Instance:
    def __init__(self, binary, data_dir, log_path, name):
        self.port = free_port()
        self.name = name
        self.log_path = log_path
        self.log = open(log_path, "w")
        self.proc = subprocess.Popen(
            [binary, "--dir", data_dir, "--listen", f"127.0.0.1:{self.port}",
             "--base-path", "/ventrask", "--instance", name], stderr=self.log)
        wait_listening(self.port)

    def session_starts(self):
        with open(self.log_path) as f:
            return sum(1 for line in f if re.search(r"session \S+ start", line))

    def stop(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            self.proc.wait(5)


def get(url):
    with urllib.request.urlopen(url, timeout=10) as reply:
        return reply.status, dict(reply.headers), reply.read()


class Session:
    """A page's session through nginx: keeps its token and the frame the rectangles drew,
    and waits for each input's ready. With a token, it resumes that session."""

    def __init__(self, front, token=None, consumed=0):
        query = f"?token={token}" if token else ""
        self.ws = websocket.create_connection(f"ws://127.0.0.1:{front}/ventrask/session{query}",
                                              origin=f"http://127.0.0.1:{front}", timeout=10)
        self.token = None
        self.frame = [bytes(WIDTH * 3)] * HEIGHT
        self.consumed = consumed
        self.wait_ready(first=True)

    def draw(self, message):
        x, y, w, h = (int.from_bytes(message[i:i + 2], "little") for i in range(0, 8, 2))
        pw, ph, rows = png_pixels(message[8:])
        if (pw, ph) != (w, h) or x + w > WIDTH or y + h > HEIGHT:
            fail(f"a rectangle {w}x{h} at {x},{y} with a PNG of {pw}x{ph}")
        for dy, row in enumerate(rows):
            old = self.frame[y + dy]
            self.frame[y + dy] = old[:x * 3] + row + old[(x + w) * 3:]

    def wait_ready(self, first=False):
        """The frames drawn until the ready of the inputs sent; the first ready of a socket
        must count them all (a new session in place of a resumed one counts none)."""
        frames = 0
        while True:
            message = self.ws.recv()
            if isinstance(message, bytes):
                self.draw(message)
                frames += 1
                continue
            reply = json.loads(message)
            if reply["type"] == "session":
                self.token = reply["token"]
            if reply["type"] == "ready":
                if reply["consumed"] == self.consumed:
                    return frames
                if first or reply["consumed"] > self.consumed:
                    raise ValueError(f"ready after {reply['consumed']} inputs, not {self.consumed}")
            if reply["type"] == "end":
                raise EOFError("ended")
            if reply["type"] == "error":
                fail(f"the server refused an input: {reply}")

    def send(self, message):
        self.ws.send(json.dumps(message))
        self.consumed += 1
        return self.wait_ready()

    def ended(self):
        """True when the server ends this session (end message or closed socket)."""
        try:
            while True:
                message = self.ws.recv()
                # An empty message: the socket was closed.
                if message in ("", b""):
                    return True
                if isinstance(message, str) and json.loads(message)["type"] == "end":
                    return True
        except (websocket.WebSocketConnectionClosedException, ConnectionError, OSError):
            return True
        except websocket.WebSocketTimeoutException:
            return False


def main():
    binary, source = sys.argv[1], sys.argv[2]
    nginx = shutil.which("nginx") or "/usr/sbin/nginx"
    if not os.path.exists(nginx):
        print("SKIP: nginx is not installed (scripts/install-deps installs nginx-light)")
        sys.exit(77)
    work = tempfile.mkdtemp(prefix="ventrask-nginx-")
    os.chmod(work, 0o755)
    instances, nginx_proc = [], None
    try:
        data = os.path.join(source, "data", "sample")
        instances = [Instance(binary, data, os.path.join(work, f"instance{i}.log"), NAMES[i])
                     for i in (0, 1)]
        front = free_port()
        site = open(os.path.join(source, "packaging", "nginx", "ventrask.conf")).read()
        site = site.replace("127.0.0.1:8081", f"127.0.0.1:{instances[0].port}")
        site = site.replace("127.0.0.1:8082", f"127.0.0.1:{instances[1].port}")
        site = site.replace("listen 80;", f"listen 127.0.0.1:{front};")
        # Only for the test: say which instance answered.
        site = site.replace("location /ventrask/ {",
                            "location /ventrask/ {\n        add_header X-Test-Upstream $upstream_addr always;")
        with open(os.path.join(work, "ventrask.conf"), "w") as f:
            f.write(site)
        user = "user root;\n" if os.geteuid() == 0 else ""
        with open(os.path.join(work, "nginx.conf"), "w") as f:
            f.write(f"""{user}worker_processes 1;
pid {work}/nginx.pid;
error_log {work}/error.log warn;
events {{ worker_connections 256; }}
http {{
    access_log off;
    client_body_temp_path {work}/body;
    proxy_temp_path {work}/proxy;
    fastcgi_temp_path {work}/fastcgi;
    uwsgi_temp_path {work}/uwsgi;
    scgi_temp_path {work}/scgi;
    include {work}/ventrask.conf;
}}
""")
        nginx_proc = subprocess.Popen([nginx, "-p", work, "-c", f"{work}/nginx.conf",
                                       "-g", "daemon off;"], stderr=subprocess.PIPE)
        wait_listening(front)
        base = f"http://127.0.0.1:{front}/ventrask"

        # The page and its script under the sub-path.
        status, _, page = get(base + "/")
        if status != 200 or b"<canvas" not in page:
            fail("the page under /ventrask/ did not come")

        # The API and the CSV downloads reach both instances.
        upstreams = set()
        for _ in range(12):
            status, headers, body = get(base + "/brapi/v2/germplasm?pageSize=2")
            if status != 200 or json.loads(body)["metadata"]["pagination"]["totalCount"] <= 0:
                fail("germplasm through nginx")
            upstreams.add(headers.get("X-Test-Upstream"))
        for _ in range(4):
            status, headers, body = get(base + "/export/lines.csv?country=Hungary")
            if status != 200 or not body.startswith(b"position,name,"):
                fail("CSV download through nginx: " + body[:80].decode(errors="replace"))
            upstreams.add(headers.get("X-Test-Upstream"))
        wanted = {f"127.0.0.1:{i.port}" for i in instances}
        if upstreams != wanted:
            fail(f"requests reached {upstreams}, not both of {wanted}")
        print("ok: the API and CSV downloads spread over", sorted(upstreams), flush=True)

        # Four sessions: least_conn puts two on each instance.
        sessions = [Session(front) for _ in range(4)]
        starts = [i.session_starts() for i in instances]
        if starts != [2, 2]:
            fail(f"sessions per instance {starts}, not [2, 2]")
        for s in sessions:
            s.send({"type": "key", "key": "Space"})
            s.send({"type": "click", "x": 49 * 8 + 4, "y": 22 + 15 * 12 + 6, "button": 1, "double": False})
        print("ok: four sessions, two on each instance, each answering on its own", flush=True)

        # A reload: every page closes its socket and comes back through nginx with its token,
        # the first instance's two first: least_conn alone would send those two to different
        # instances, so each must reach the instance named in its token by the map.
        names = sorted(s.token.split(".")[0] for s in sessions)
        if names != sorted(NAMES * 2):
            fail(f"the tokens' instance names are {names}")
        starts = [i.session_starts() for i in instances]
        sessions.sort(key=lambda s: NAMES.index(s.token.split(".")[0]))
        seen = []
        for n, s in enumerate(sessions):
            s.send({"type": "key", "key": "Space" if n % 2 else "S"})
            seen.append((list(s.frame), s.token, s.consumed))
            s.ws.close()
        time.sleep(0.2)
        for n, (frame, token, consumed) in enumerate(seen):
            name = token.split(".")[0]
            try:
                sessions[n] = Session(front, token, consumed)
            except ValueError as e:
                fail(f"the resume of a session of instance {name}: {e}")
            if sessions[n].token != token:
                fail(f"a resume of instance {name} got a new session {sessions[n].token}")
            if sessions[n].frame != frame:
                fail(f"a resumed session of instance {name} shows another frame")
        for s in sessions:
            s.send({"type": "key", "key": "Esc"})
        if [i.session_starts() for i in instances] != starts:
            fail("a resume started a session")
        print("ok: four pages reconnected through nginx with their tokens: each got its own",
              "session back from its own instance, the same frame, its inputs counted on", flush=True)

        # A token under the other instance's name is unknown there: a new session, as a
        # made-up one gets, and the session it was made from goes on.
        for s in sessions[:2]:
            name, random = s.token.split(".", 1)
            other = NAMES[1 - NAMES.index(name)]
            fresh = Session(front, f"{other}.{random}")
            if fresh.token.split(".")[0] != other or fresh.token == s.token or fresh.consumed != 0:
                fail(f"a token under the other name got {fresh.token} after {fresh.consumed}")
            fresh.ws.close()
            s.send({"type": "key", "key": "Esc"})
        print("ok: a token under the other instance's name gets a new session there", flush=True)

        # Which sessions were on the first instance: stop it and see who ends.
        instances[0].stop()
        for s in sessions:
            s.ws.settimeout(3)
        ended = [s.ended() for s in sessions]
        if sum(ended) != 2:
            fail(f"stopping one instance ended {sum(ended)} sessions, not its 2")
        for s, gone in zip(sessions, ended):
            if not gone:
                s.ws.settimeout(10)
                s.send({"type": "key", "key": "S"})
        print("ok: stopping one instance ended only its two sessions; the others go on", flush=True)

        # The page of a session whose instance stopped comes back with its token: the
        # running instance gives it a new session (not an error).
        lost = next(s for s, gone in zip(sessions, ended) if gone)
        if lost.token.split(".")[0] != NAMES[0]:
            fail(f"a session of {lost.token} ended when instance {NAMES[0]} stopped")
        before = instances[1].session_starts()
        again = Session(front, lost.token)
        if again.token.split(".")[0] != NAMES[1] or instances[1].session_starts() != before + 1:
            fail(f"the resume of a stopped instance's session got {again.token}")
        again.ws.close()
        print("ok: a resume for the stopped instance gets a new session on the other", flush=True)

        before = instances[1].session_starts()
        fresh = [Session(front) for _ in range(3)]
        for s in fresh:
            s.send({"type": "key", "key": "Space"})
        if instances[1].session_starts() != before + 3:
            fail("new sessions did not all go to the running instance")
        status, _, _ = get(base + "/brapi/v2/serverinfo")
        if status != 200:
            fail("the API after one instance stopped")
        print("ok: new sessions and API calls go to the running instance", flush=True)
        for s in sessions + fresh:
            try:
                s.ws.close()
            except Exception:
                pass
    finally:
        if nginx_proc:
            nginx_proc.terminate()
            nginx_proc.wait(5)
        for i in instances:
            i.stop()
        shutil.rmtree(work, ignore_errors=True)
    print("PASS")


if __name__ == "__main__":
    main()
