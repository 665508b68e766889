#!/usr/bin/python3
"""Two ventrask-server instances behind a real nginx on 127.0.0.1, mounted under /ventrask/
with the shipped configuration (packaging/nginx/ventrask.conf, its ports rewritten):
the web API and the CSV downloads spread over both instances; each session stays on the
instance that took it; stopping one instance ends only its sessions, and new sessions go to
the other.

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


class Instance:
    def __init__(self, binary, data_dir, log_path):
        self.port = free_port()
        self.log_path = log_path
        self.log = open(log_path, "w")
        self.proc = subprocess.Popen(
            [binary, "--dir", data_dir, "--listen", f"127.0.0.1:{self.port}",
             "--base-path", "/ventrask"], stderr=self.log)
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
    """A page's session through nginx: waits for each input's ready."""

    def __init__(self, front):
        self.ws = websocket.create_connection(f"ws://127.0.0.1:{front}/ventrask/session",
                                              origin=f"http://127.0.0.1:{front}", timeout=10)
        self.consumed = 0
        self.wait_ready()

    def wait_ready(self):
        frames = 0
        while True:
            message = self.ws.recv()
            if isinstance(message, bytes):
                frames += 1
                continue
            reply = json.loads(message)
            if reply["type"] == "ready" and reply["consumed"] == self.consumed:
                return frames
            if reply["type"] == "end":
                raise EOFError("ended")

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
        instances = [Instance(binary, data, os.path.join(work, f"instance{i}.log")) for i in (0, 1)]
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
